#pragma once

// The built bundles as a host loads them, and their parameters named the way
// each format shows them to the host.
#include "BuiltPlugin.h"
#include "processor/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <map>

namespace hosting
{
using built_plugin::findFormat;
using built_plugin::knownLv2Plugins;
using built_plugin::lv2Uri;

/** A test run once per format ("VST3", "LV2"); the LV2 run is skipped, with the reason, where
    the machine cannot host the bundle. */
class EachFormat : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        if (const auto reason = built_plugin::reasonToSkipLv2(); formatName == "LV2" && reason.isNotEmpty())
            GTEST_SKIP() << reason;
    }

    juce::String formatName { GetParam() };
};

/** Loads the plug-in from the build tree the way a host finds it on disk. */
inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (const juce::String& formatName,
                                                                   double sampleRate = 48000.0, int blockSize = 512)
{
    return built_plugin::load (formatName, sampleRate, blockSize);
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

inline std::map<juce::String, juce::HostedAudioProcessorParameter*>
hostedParametersById (juce::AudioPluginInstance& instance)
{
    std::map<juce::String, juce::HostedAudioProcessorParameter*> result;

    for (int i = 0; i < instance.getParameters().size(); ++i)
        if (auto* parameter = instance.getHostedParameter (i))
            result[parameter->getParameterID()] = parameter;

    return result;
}
} // namespace hosting
