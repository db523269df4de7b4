#include "PresetLibrary.h"

#include "FactoryPresets.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "StateDocument.h"

#include <algorithm>

namespace
{
// Larger than any state document by far: such a file is not one, and is not read whole.
constexpr juce::int64 largestPresetFile = 1 << 20;

PresetLibrary::Entry factoryEntry (const FactoryPresets::Preset& preset)
{
    return { PresetLibrary::Kind::factory, preset.name, preset.label, {}, false };
}

std::unique_ptr<juce::XmlElement> stateDocument (const juce::String& text)
{
    auto xml = StateDocument::fromText (text);
    if (xml == nullptr || ! xml->hasTagName (RVEQAudioProcessor::stateType))
        return nullptr;
    return xml;
}

std::unique_ptr<juce::XmlElement> readUserFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > largestPresetFile)
        return nullptr;
    return stateDocument (file.loadFileAsString());
}
} // namespace

PresetLibrary::PresetLibrary (juce::File folder)
    : userFolder (std::move (folder))
{
}

std::vector<PresetLibrary::Entry> PresetLibrary::userEntries() const
{
    std::vector<Entry> found;
    if (! userFolder.isDirectory())
        return found;

    for (const auto& item : juce::RangedDirectoryIterator (userFolder, false, "*.xml", juce::File::findFiles))
    {
        const auto file = item.getFile();
        const auto name = file.getFileNameWithoutExtension();
        if (name.startsWithChar ('.'))
            continue; // a file being written, or hidden by the user

        found.push_back ({ Kind::user, name, name, file, readUserFile (file) == nullptr });
    }

    std::sort (found.begin(), found.end(),
               [] (const Entry& a, const Entry& b) { return a.name.compareNatural (b.name) < 0; });
    return found;
}

std::vector<PresetLibrary::Entry> PresetLibrary::entries() const
{
    std::vector<Entry> all;
    for (const auto& preset : FactoryPresets::all())
        all.push_back (factoryEntry (preset));

    for (auto& entry : userEntries())
        all.push_back (std::move (entry));

    return all;
}

std::optional<PresetLibrary::Entry> PresetLibrary::find (Kind kind, const juce::String& name) const
{
    if (kind == Kind::factory)
    {
        if (const auto* preset = FactoryPresets::find (name))
            return factoryEntry (*preset);
        return std::nullopt;
    }

    for (auto& entry : userEntries())
        if (entry.name.equalsIgnoreCase (name))
            return entry;

    return std::nullopt;
}

std::optional<PresetLibrary::Entry> PresetLibrary::findByName (const juce::String& name) const
{
    if (auto entry = find (Kind::factory, name))
        return entry;

    for (const auto& preset : FactoryPresets::all())
        if (preset.label.equalsIgnoreCase (name))
            return factoryEntry (preset);

    return find (Kind::user, name);
}

std::unique_ptr<juce::XmlElement> PresetLibrary::document (const Entry& entry) const
{
    if (entry.kind == Kind::factory)
    {
        const auto* preset = FactoryPresets::find (entry.name);
        return preset != nullptr ? stateDocument (preset->xml) : nullptr;
    }

    return readUserFile (entry.file);
}

std::vector<float> PresetLibrary::valuesOf (const juce::XmlElement& document)
{
    // Restored into an instance of its own, the document gives exactly what a host's restore gives.
    RVEQAudioProcessor scratch;
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (document, blob);
    scratch.setStateInformation (blob.getData(), (int) blob.getSize());

    std::vector<float> values;
    for (const int row : ParameterTable::controlRows)
        values.push_back (scratch.getParameterTree().getRawParameterValue (ParameterTable::entries[(size_t) row].id)->load());
    return values;
}

juce::String PresetLibrary::problemWithName (const juce::String& name)
{
    if (name.trim().isEmpty())
        return "A preset needs a name.";
    if (name != name.trim())
        return "A preset's name cannot begin or end with a space.";
    if (name.startsWithChar ('.'))
        return "A preset's name cannot begin with a dot.";
    if (name.length() > 64)
        return "A preset's name can be at most 64 characters long.";
    if (juce::File::createLegalFileName (name) != name)
        return "A preset's name cannot hold any of \" # @ , ; : < > * ^ | ? \\ /";
    return {};
}

juce::Result PresetLibrary::save (const juce::String& name, const juce::XmlElement& document) const
{
    if (const auto problem = problemWithName (name); problem.isNotEmpty())
        return juce::Result::fail (problem);

    if (! userFolder.createDirectory())
        return juce::Result::fail ("The folder " + userFolder.getFullPathName() + " cannot be made.");

    // Another letter case of the name is the same preset to the user: it is replaced too.
    const auto previous = find (Kind::user, name);

    // Written beside the target and moved over it, so that a failed write leaves the old file.
    const auto file = userFolder.getChildFile (name + ".xml");
    if (! file.replaceWithText (document.toString()))
        return juce::Result::fail ("The preset cannot be written to " + file.getFullPathName() + ".");

    if (previous.has_value() && previous->file != file)
        previous->file.deleteFile();

    return juce::Result::ok();
}

juce::Result PresetLibrary::rename (const juce::String& from, const juce::String& to) const
{
    if (const auto problem = problemWithName (to); problem.isNotEmpty())
        return juce::Result::fail (problem);

    const auto source = find (Kind::user, from);
    if (! source.has_value())
        return juce::Result::fail ("There is no user preset named \"" + from + "\".");

    if (const auto other = find (Kind::user, to); other.has_value() && other->file != source->file)
        return juce::Result::fail ("A preset named \"" + other->name + "\" exists already.");

    if (! source->file.moveFileTo (userFolder.getChildFile (to + ".xml")))
        return juce::Result::fail ("The preset cannot be renamed.");

    return juce::Result::ok();
}

juce::Result PresetLibrary::remove (const juce::String& name) const
{
    const auto entry = find (Kind::user, name);
    if (! entry.has_value())
        return juce::Result::fail ("There is no user preset named \"" + name + "\".");

    if (! entry->file.deleteFile())
        return juce::Result::fail ("The preset cannot be deleted.");

    return juce::Result::ok();
}
