#include "Presets.h"

namespace Render
{
std::vector<Preset> getPresets()
{
    return FactoryPresets::all();
}

const Preset* findPreset (const std::vector<Preset>& presets, const juce::String& name)
{
    for (const auto& preset : presets)
        if (preset.name.equalsIgnoreCase (name))
            return &preset;

    return nullptr;
}
} // namespace Render
