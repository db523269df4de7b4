#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>

/** Loading the plug-in bundles from the build tree the way a host finds them on disk. */
namespace built_plugin
{
inline const juce::String lv2Uri = "https://brimvane.com/plugins/rv-eq";

inline juce::AudioPluginFormat* findFormat (juce::AudioPluginFormatManager& manager, const juce::String& formatName)
{
    for (auto* format : manager.getFormats())
        if (format->getName() == formatName)
            return format;

    return nullptr;
}

/** A path from the environment when it names one (the package test points these at the unpacked
    package), else the build tree's. */
inline juce::File fromEnvironmentOr (const char* variable, const char* buildTreePath)
{
    const auto* value = std::getenv (variable);
    return juce::File (value != nullptr && *value != 0 ? value : buildTreePath);
}

/** Where the bundles and the preset files for hosts are: the build tree's, unless the
    environment says otherwise. */
inline juce::File vst3Bundle() { return fromEnvironmentOr ("RVEQ_TEST_VST3_BUNDLE", RVEQ_VST3_PATH); }
inline juce::File lv2Bundle() { return fromEnvironmentOr ("RVEQ_TEST_LV2_BUNDLE", RVEQ_LV2_PATH); }
inline juce::File lv2PresetsBundle() { return fromEnvironmentOr ("RVEQ_TEST_LV2_PRESETS_BUNDLE", RVEQ_LV2_PRESETS_PATH); }
inline juce::File vst3PresetsFolder() { return fromEnvironmentOr ("RVEQ_TEST_VST3_PRESETS_FOLDER", RVEQ_VST3_PRESETS_FOLDER); }

/** Every LV2 plug-in the host's world knows, after adding the folders of our bundle and of the
    preset bundle. The world also holds every bundle in the default locations: a user's machine
    has other plug-ins, so ours is picked out by its own URI, never as the only one. */
inline juce::StringArray knownLv2Plugins (juce::AudioPluginFormat& lv2)
{
    juce::FileSearchPath folders;
    folders.add (lv2Bundle().getParentDirectory());
    folders.addIfNotAlreadyThere (lv2PresetsBundle().getParentDirectory());
    return lv2.searchPathsForPlugins (folders, false);
}

/** Copies of our bundle installed in the folders the framework's LV2 host always reads besides
    the build tree (the user's own folder is kept out by an empty home). The host would then know
    two plug-ins by our URI and could load either. */
inline juce::StringArray installedLv2Copies()
{
    juce::StringArray copies;

    for (const auto* folder : { "/usr/lib/lv2", "/usr/local/lib/lv2", "/usr/lib64/lv2", "/usr/local/lib64/lv2" })
        for (const auto& bundle : juce::File (folder).findChildFiles (juce::File::findDirectories, false, "*.lv2"))
            if (bundle.getChildFile ("manifest.ttl").loadFileAsString().contains ("<" + lv2Uri + ">"))
                copies.add (bundle.getFullPathName());

    return copies;
}

/** Why the LV2 tests cannot tell the bundle just built from another, or empty when they can. */
inline juce::String reasonToSkipLv2()
{
    const auto copies = installedLv2Copies();
    return copies.isEmpty() ? juce::String()
                            : "RV-EQ is installed at " + copies.joinIntoString (", ")
                                  + "; the LV2 host would find it beside the bundle just built, so LV2 is not tested";
}

/** Loads the plug-in from the build tree, "VST3" or "LV2"; null when it cannot be loaded. */
inline std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& formatName, double sampleRate = 48000.0,
                                                        int blockSize = 512)
{
    juce::AudioPluginFormatManager manager;
    manager.addDefaultFormats();
    auto* format = findFormat (manager, formatName);

    if (format == nullptr)
        return {};

    juce::OwnedArray<juce::PluginDescription> types;

    if (formatName == "LV2")
    {
        if (! knownLv2Plugins (*format).contains (lv2Uri))
            return {};

        format->findAllTypesForFile (types, lv2Uri);
    }
    else
    {
        format->findAllTypesForFile (types, vst3Bundle().getFullPathName());
    }

    if (types.size() != 1)
        return {};

    juce::String error;
    return manager.createPluginInstance (*types[0], sampleRate, blockSize, error);
}
} // namespace built_plugin
