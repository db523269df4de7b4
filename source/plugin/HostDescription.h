#pragma once

#include "PluginSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <vector>

/** What a host that loads RV-EQ through its vendor kit learns about the plug-in,
    computed from the processor and the plug-in settings as plain data. */
namespace HostDescription
{
/** A channel layout the host knows, with the host's code for it. */
struct StemFormat
{
    juce::String name;
    juce::AudioChannelSet channels;
    std::uint32_t code;
};

/** The 34 stem formats the host offers, in order. Mono is 0x00000001 and
    stereo 0x00010002; each code is its position in the list in the upper half
    and its channel count in the lower. */
const std::vector<StemFormat>& stemFormats();

/** The real-time ('jcaa') or offline ('jyaa') plug-in ID of a configuration by
    the framework's rule, which the processor keeps: the third and fourth
    characters move along "a-z A-Z 0-9" by the input's and the output's position
    in the framework's list of channel sets (disabled 0, mono 1, stereo 2, ...). */
std::uint32_t pluginId (const juce::AudioProcessor& processor, const juce::AudioChannelSet& input,
                        const juce::AudioChannelSet& output, bool offline);

/** One accepted channel configuration, with the properties it is registered with. */
struct Configuration
{
    std::uint32_t manufacturerId = 0;
    std::uint32_t productId = 0;
    std::uint32_t realtimePluginId = 0;
    std::uint32_t offlinePluginId = 0;
    std::uint32_t inputStemFormat = 0;
    std::uint32_t outputStemFormat = 0;
    bool canBypass = false;
    bool usesGenericInterface = false;
    bool supportsMultiMono = false;
    bool observesTransportState = false;
    bool hasAudioInput = false;
    bool hasAudioOutput = false;
    bool hasBufferLength = false;
    int bypassPortBytes = 0;
    std::vector<std::uint32_t> meterTaps;
    bool hasMidiNode = false;
};

/** A parameter as the host lists it. */
struct HostParameter
{
    juce::String id;
    juce::String name;      // at most 31 characters
    juce::String shortName; // at most 4 characters
    float defaultValue;     // normalised
    int numSteps;           // capped at 2048
    bool discrete;
};

/** A meter tap the host polls. */
struct Meter
{
    std::uint32_t id;
    juce::String name;
    int category; // the parameter's category value
    int type;     // input 0, output 1, compressor/limiter 2, expander/gate 3, analysis 4, other 5
    int orientation;
};

/** A block of saved state the host can ask for. */
struct Chunk
{
    std::uint32_t id;
    juce::String name;
};

/** The whole description. */
struct Description
{
    juce::StringArray displayNames;
    juce::String manufacturer;
    juce::String description;
    int category;
    std::uint32_t manufacturerId;
    std::uint32_t productId;
    std::vector<Configuration> configurations;
    std::vector<HostParameter> parameters; // the processor's controls in order, then the master bypass
    std::vector<Meter> meters;
    std::vector<Chunk> chunks;
};

inline constexpr std::uint32_t stateChunkId = fourCharCode ("juce");
inline constexpr std::uint32_t controlsChunkId = fourCharCode ("ctls");
inline constexpr std::uint32_t firstMeterId = fourCharCode ("Metr");
inline constexpr int maxSteps = 2048;
inline constexpr const char* masterBypassId = "MasterBypassID";
inline constexpr const char* masterBypassName = "Master Bypass";

/** The kit's error for a missing object, returned when no effect descriptor can be had. */
inline constexpr int nullObjectError = -20004;

/** True for the parameter categories the host shows as meters. */
bool isMeterCategory (juce::AudioProcessorParameter::Category category);

/** The host parameter for one of the processor's parameters. */
HostParameter hostParameterFor (juce::AudioProcessorParameter& parameter);

/** The wrapper's own master bypass switch. */
HostParameter masterBypassParameter();

/** Describes a processor with the given settings. */
Description describe (juce::AudioProcessor& processor, const PluginSettings& settings);

/** The host side of a description: stands in for the kit's descriptor objects. */
class Host
{
public:
    virtual ~Host() = default;

    /** Asks the host for an effect descriptor; false when it cannot supply one. */
    virtual bool createEffectDescriptor() = 0;

    /** Registers a complete description under the effect identifier. */
    virtual void registerEffect (const juce::String& effectIdentifier, const Description& description) = 0;
};

/** What the host runs while it scans: gets a descriptor, creates one processor
    through createPluginFilter, registers its description and deletes it again.
    Returns 0, or nullObjectError (registering nothing) without a descriptor. */
int describeToHost (Host& host, const PluginSettings& settings = PluginSettings::fromBuild());

/** The description as JSON, for tools and people. */
juce::var toJson (const Description& description);
} // namespace HostDescription
