#include "Presets.h"

#include <algorithm>

namespace Render
{
namespace
{
juce::String firstComment (const juce::String& xml)
{
    const auto start = xml.indexOf ("<!--");
    const auto end = xml.indexOf (start, "-->");
    return start >= 0 && end > start ? xml.substring (start + 4, end).trim() : juce::String();
}
} // namespace

std::vector<Preset> getPresets()
{
    std::vector<Preset> presets;

    for (int i = 0; i < EmbeddedPresets::numFiles; ++i)
    {
        const auto& file = EmbeddedPresets::files[i];
        const auto xml = juce::String::fromUTF8 (reinterpret_cast<const char*> (file.data), (int) file.size);
        presets.push_back (
            { juce::String (file.name).upToLastOccurrenceOf (".", false, false), firstComment (xml), xml });
    }

    std::sort (presets.begin(), presets.end(), [] (const auto& a, const auto& b) { return a.name < b.name; });
    return presets;
}

const Preset* findPreset (const std::vector<Preset>& presets, const juce::String& name)
{
    for (const auto& preset : presets)
        if (preset.name.equalsIgnoreCase (name))
            return &preset;

    return nullptr;
}
} // namespace Render
