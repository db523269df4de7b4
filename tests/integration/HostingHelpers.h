#pragma once

// Loading the built bundles the way a host finds them, and naming their
// parameters the way each format shows them to the host.
#include "processor/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace hosting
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

/** Loads the plug-in from the build tree the way a host finds it on disk. */
inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (const juce::String& formatName, double sampleRate = 48000.0,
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

/** How the format identifies one of our parameters to the host. */
inline juce::String hostedIdFor (const juce::String& formatName, const juce::String& id)
{
    if (formatName == "VST3")
        return juce::String (id.hashCode() & 0x7fffffff);

    return "des:" + lv2Uri + ":" + id;
}

/** A plain value as the format's host normalises it: VST3 carries the skew, LV2 plain ranges mapped linearly. */
inline float hostNormalised (const juce::String& formatName, const ParameterDefinition& definition, float plain)
{
    if (formatName == "VST3")
        return juce::NormalisableRange<float> (definition.minimum, definition.maximum, definition.step, definition.skew)
            .convertTo0to1 (plain);

    return (plain - definition.minimum) / (definition.maximum - definition.minimum);
}

inline std::map<juce::String, juce::HostedAudioProcessorParameter*> hostedParametersById (juce::AudioPluginInstance& instance)
{
    std::map<juce::String, juce::HostedAudioProcessorParameter*> result;

    for (int i = 0; i < instance.getParameters().size(); ++i)
        if (auto* parameter = instance.getHostedParameter (i))
            result[parameter->getParameterID()] = parameter;

    return result;
}
} // namespace hosting
