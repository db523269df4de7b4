#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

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

/** Every LV2 plug-in the host's world knows, after adding the build tree's bundle.
    The world also holds every bundle in the default locations: a user's machine has
    other plug-ins, so ours is picked out by its own URI, never as the only one. */
inline juce::StringArray knownLv2Plugins (juce::AudioPluginFormat& lv2)
{
    const auto bundleFolder = juce::File (RVEQ_LV2_PATH).getParentDirectory();
    return lv2.searchPathsForPlugins (juce::FileSearchPath (bundleFolder.getFullPathName()), false);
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
        format->findAllTypesForFile (types, RVEQ_VST3_PATH);
    }

    if (types.size() != 1)
        return {};

    juce::String error;
    return manager.createPluginInstance (*types[0], sampleRate, blockSize, error);
}
} // namespace built_plugin
