#include "StateSeeds.h"

#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

namespace state_fuzzing
{
namespace
{
juce::MemoryBlock save (RVEQAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

/** The framework's layout around a text, with the length field it would write unless told otherwise. */
juce::MemoryBlock wrap (const juce::String& text, std::optional<juce::int32> lengthField = {})
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    const auto utf8 = text.toStdString();
    out.writeInt (lengthField.value_or ((juce::int32) utf8.size() + 1));
    out.write (utf8.data(), utf8.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::String textOf (const juce::MemoryBlock& blob)
{
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize())->toString();
}
} // namespace

std::vector<StateSeed> makeStateSeeds()
{
    std::vector<StateSeed> seeds;
    auto add = [&seeds] (const juce::String& name, const juce::MemoryBlock& blob) {
        seeds.push_back ({ juce::String (seeds.size()).paddedLeft ('0', 3) + "-" + name, blob });
    };

    RVEQAudioProcessor processor;
    add ("defaults", save (processor));

    juce::Random random (2024);
    for (int round = 0; round < 3; ++round)
    {
        for (const auto& definition : ParameterTable::entries)
            processor.getParameterTree().getParameter (definition.id)->setValueNotifyingHost (random.nextFloat());

        add ("random-settings", save (processor));
    }

    processor.getParameterTree().state.setProperty ("editorWidth", 1200, nullptr);
    processor.getParameterTree().state.setProperty ("editorHeight", 570, nullptr);
    const auto full = save (processor);
    add ("with-editor-size", full);

    auto xml = juce::AudioProcessor::getXmlFromBinary (full.getData(), (int) full.getSize());

    {
        juce::XmlElement missing (*xml);
        for (int i = missing.getNumChildElements(); --i >= 0;)
            if (i % 3 != 0)
                missing.removeChildElement (missing.getChildElement (i), true);
        add ("missing-children", wrap (missing.toString()));

        juce::XmlElement none (xml->getTagName());
        add ("no-children", wrap (none.toString()));
    }

    {
        juce::XmlElement extra (*xml);
        auto* unknown = extra.createNewChildElement ("PARAM");
        unknown->setAttribute ("id", "notAParameter");
        unknown->setAttribute ("value", 42);
        auto* other = extra.createNewChildElement ("Window");
        other->createNewChildElement ("Nested")->setAttribute ("id", "mid1Gain");
        auto* duplicate = extra.createNewChildElement ("PARAM");
        duplicate->setAttribute ("id", ParameterIds::mid1Gain);
        duplicate->setAttribute ("value", -7.5);
        auto* withoutValue = extra.createNewChildElement ("PARAM");
        withoutValue->setAttribute ("id", ParameterIds::mid2Q);
        add ("extra-children", wrap (extra.toString()));
    }

    const juce::String header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    auto param = [] (const char* id, const juce::String& value) {
        return juce::String ("<PARAM id=\"") + id + "\" value=\"" + value + "\"/>";
    };

    add ("odd-values",
         wrap (header + "<RVEQState>" + param (ParameterIds::outputGain, "nan") + param (ParameterIds::mid1Freq, "inf")
               + param (ParameterIds::lowPass, "-1e40") + param (ParameterIds::eqOn, "0.5")
               + param (ParameterIds::mid2Q, "") + param (ParameterIds::lowGain, "abc")
               + param (ParameterIds::highFreq, "1e-45") + param (ParameterIds::inputMeter, "7") + "</RVEQState>"));
    // The framework reads "base64:value" as a binary "value" when its text decodes.
    add ("binary-values", wrap (header + "<RVEQState><PARAM id=\"mid1Gain\" base64:value=\"0.\"/>"
                                + "<PARAM id=\"mid2Gain\" base64:value=\"0.\" value=\"3\"/>"
                                + "<PARAM id=\"lowGain\" base64:value=\"not base64\" value=\"3\"/></RVEQState>"));
    add ("root-in-other-case", wrap (header + "<rveqstate>" + param (ParameterIds::mid1Gain, "6") + "</rveqstate>"));
    add ("foreign-root", wrap (header + "<OtherState>" + param (ParameterIds::mid1Gain, "6") + "</OtherState>"));
    add ("foreign-plugin-tree", wrap (header + "<PROGRAM name=\"x\"><PARAM id=\"gain\" value=\"1\"/></PROGRAM>"));
    // Our root, but only inside another: a reader that took it would restore a stranger's document.
    add ("our-root-nested-in-another",
         wrap (header + "<OtherState><RVEQState>" + param (ParameterIds::mid1Gain, "6") + "</RVEQState></OtherState>"));
    add ("no-declaration", wrap ("<RVEQState>" + param (ParameterIds::highGain, "-3") + "</RVEQState>"));
    add ("not-xml", wrap ("RV-EQ state, but not a document"));

    const auto text = textOf (full);
    const auto bytes = (juce::int32) text.getNumBytesAsUTF8();
    add ("length-beyond-data", wrap (text, bytes + 1000));
    add ("length-cutting-the-document", wrap (text, bytes / 2));
    add ("length-zero", wrap (text, 0));
    add ("length-negative", wrap (text, -5));

    auto wrongMagic = full;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    add ("wrong-magic", wrongMagic);

    for (const auto cut : { (size_t) 0, (size_t) 5, (size_t) 8, (size_t) 9, (size_t) 64, full.getSize() / 2,
                            full.getSize() - 2, full.getSize() - 1 })
        add ("truncated-" + juce::String ((int) cut), juce::MemoryBlock (full.getData(), cut));

    return seeds;
}
} // namespace state_fuzzing
