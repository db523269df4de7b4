#include "FactoryPresets.h"

#include "PluginProcessor.h"
#include "StateDocument.h"

#include <algorithm>

namespace FactoryPresets
{
namespace
{
juce::String firstComment (const juce::String& xml)
{
    const auto start = xml.indexOf ("<!--");
    const auto end = xml.indexOf (start, "-->");
    return start >= 0 && end > start ? xml.substring (start + 4, end).trim() : juce::String();
}

std::vector<Preset> load()
{
    std::vector<Preset> presets;

    for (int i = 0; i < FactoryPresetFiles::numFiles; ++i)
    {
        const auto& file = FactoryPresetFiles::files[i];
        const auto xml = juce::String::fromUTF8 (reinterpret_cast<const char*> (file.data), (int) file.size);
        const auto description = firstComment (xml);
        presets.push_back ({ juce::String (file.name).upToLastOccurrenceOf (".", false, false),
                             description.upToFirstOccurrenceOf (":", false, false).trim(), description, xml });
    }

    std::sort (presets.begin(), presets.end(), [] (const auto& a, const auto& b) { return a.name < b.name; });
    return presets;
}
} // namespace

const std::vector<Preset>& all()
{
    static const auto presets = load();
    return presets;
}

const Preset* find (const juce::String& name)
{
    for (const auto& preset : all())
        if (preset.name.equalsIgnoreCase (name))
            return &preset;

    return nullptr;
}

juce::MemoryBlock stateOf (const Preset& preset)
{
    RVEQAudioProcessor processor;

    if (const auto xml = StateDocument::fromText (preset.xml))
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
    }

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}
} // namespace FactoryPresets
