#include "PresetFiles.h"

namespace PresetFiles
{
namespace
{
/** A Turtle string literal: quotes and backslashes escaped, on one line. */
juce::String turtleString (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"").replace ("\n", " ") + "\"";
}

/** The property under which the framework's LV2 client keeps the plug-in's state, base64. */
juce::String stateProperty()
{
    return lv2PluginUri() + ":StateString";
}

juce::Result writeText (const juce::File& file, const juce::String& text)
{
    return file.replaceWithText (text, false, false, "\n") ? juce::Result::ok()
                                                           : juce::Result::fail ("cannot write " + file.getFullPathName());
}

void writeLittleEndian (juce::MemoryOutputStream& out, juce::int64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.writeByte ((char) ((value >> (8 * i)) & 0xff));
}
} // namespace

juce::String lv2PluginUri()
{
    return JucePlugin_LV2URI;
}

juce::String lv2PresetUri (const FactoryPresets::Preset& preset)
{
    return lv2PluginUri() + "/preset/" + preset.name;
}

juce::Result writeLv2Bundle (const juce::File& bundle)
{
    if (bundle.exists() && ! bundle.deleteRecursively())
        return juce::Result::fail ("cannot empty " + bundle.getFullPathName());

    if (! bundle.createDirectory())
        return juce::Result::fail ("cannot make " + bundle.getFullPathName());

    const juce::String prefixes = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";

    // The property the state is kept under, described for readers that check every property.
    juce::String manifest = prefixes;
    manifest << "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n\n"
             << "<" << stateProperty() << ">\n"
             << "    a rdf:Property ;\n"
             << "    rdfs:label \"RV-EQ state\" ;\n"
             << "    rdfs:comment \"The plug-in's whole saved state, as its LV2 client stores it.\" .\n\n";

    for (const auto& preset : FactoryPresets::all())
    {
        const auto uri = "<" + lv2PresetUri (preset) + ">";
        manifest << uri << "\n"
                 << "    a pset:Preset ;\n"
                 << "    lv2:appliesTo <" << lv2PluginUri() << "> ;\n"
                 << "    rdfs:seeAlso <" << preset.name << ".ttl> .\n\n";

        juce::String description = prefixes;
        description << uri << "\n"
                    << "    a pset:Preset ;\n"
                    << "    lv2:appliesTo <" << lv2PluginUri() << "> ;\n"
                    << "    rdfs:label " << turtleString (preset.label) << " ;\n"
                    << "    rdfs:comment " << turtleString (preset.description) << " ;\n"
                    << "    state:state [\n"
                    << "        <" << stateProperty () << "> "
                    << turtleString (FactoryPresets::stateOf (preset).toBase64Encoding()) << "\n"
                    << "    ] .\n";

        if (auto written = writeText (bundle.getChildFile (preset.name + ".ttl"), description); written.failed())
            return written;
    }

    return writeText (bundle.getChildFile ("manifest.ttl"), manifest);
}

juce::String vst3ClassId()
{
    // The framework's VST3 wrapper names its processor by these four words, the last two the
    // manufacturer's and the plug-in's codes.
    const juce::uint32 words[] { 0xABCDEF01, 0x9182FAEB, (juce::uint32) JucePlugin_ManufacturerCode,
                                 (juce::uint32) JucePlugin_PluginCode };
    juce::String id;

    for (const auto word : words)
        id << juce::String::toHexString ((juce::int64) word).paddedLeft ('0', 8).toUpperCase();

    return id;
}

juce::MemoryBlock vstPreset (const juce::MemoryBlock& componentState)
{
    // The layout VST3 hosts read: "VST3", a version, the class ID in ASCII and where the chunk
    // list starts; then each chunk's data; then the list: "List", a count, and per chunk its ID,
    // offset and size. Numbers are little-endian.
    constexpr int headerSize = 4 + 4 + 32 + 8;
    const auto dataSize = (juce::int64) componentState.getSize();

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    writeLittleEndian (out, 1, 4);
    out << vst3ClassId();
    writeLittleEndian (out, headerSize + dataSize, 8);
    out << componentState;
    out.write ("List", 4);
    writeLittleEndian (out, 1, 4);
    out.write ("Comp", 4);
    writeLittleEndian (out, headerSize, 8);
    writeLittleEndian (out, dataSize, 8);
    return out.getMemoryBlock();
}

juce::Result writeVst3Presets (const juce::File& folder)
{
    if (! folder.createDirectory())
        return juce::Result::fail ("cannot make " + folder.getFullPathName());

    for (const auto& preset : FactoryPresets::all())
    {
        const auto file = folder.getChildFile (juce::File::createLegalFileName (preset.label) + ".vstpreset");
        const auto bytes = vstPreset (FactoryPresets::stateOf (preset));

        if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
            return juce::Result::fail ("cannot write " + file.getFullPathName());
    }

    return juce::Result::ok();
}
} // namespace PresetFiles
