/*
 * Gathers the presets the tool can name: the factory list, then every user-kind entry of the
 * preset library beside the default settings file. It also finds a preset by name, ignoring case.
 * A damaged user entry is still listed, with empty XML and a description naming its file, so
 * callers must check the XML before applying it.
 */
#include "Presets.h"

#include "processor/PresetLibrary.h"
#include "processor/UserFiles.h"

namespace Render
{
std::vector<Preset> getPresets()
{
    auto presets = FactoryPresets::all();

    const PresetLibrary library (UserFiles::presetFolderBeside (UserFiles::defaultSettingsFile()));
    for (const auto& entry : library.entries())
    {
        if (entry.kind != PresetLibrary::Kind::user)
            continue;

        if (entry.damaged)
            presets.push_back ({ entry.name, entry.label, "Your preset, damaged: " + entry.file.getFullPathName()
                                                                + " is not a preset file; it was left as it is.", {} });
        else
            presets.push_back ({ entry.name, entry.label, "Your preset, in " + entry.file.getFullPathName(),
                                 entry.file.loadFileAsString() });
    }

    return presets;
}

const Preset* findPreset (const std::vector<Preset>& presets, const juce::String& name)
{
    // The first match in list order wins, so a user preset whose name equals a factory one,
    // ignoring case, is never found.
    for (const auto& preset : presets)
        if (preset.name.equalsIgnoreCase (name))
            return &preset;

    return nullptr;
}
} // namespace Render
