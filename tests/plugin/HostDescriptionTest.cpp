#include "plugin/HostDescription.h"

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <set>

using namespace HostDescription;
using juce::AudioChannelSet;

namespace
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* shortName;
    float plainDefault; // what the host shows as the default, in the parameter's units
    int numSteps;
    bool discrete;
};

// What the host must list, in order: the 32 controls, then the wrapper's master bypass.
// Continuous parameters report the framework's default step count, capped at 2048.
// A host stores defaults normalised; they must lead back to the plain defaults.
const ExpectedParameter expectedParameters[] = {
    { "inputGain", "Input Gain", "Inpu", 0.0f, 2048, false },
    { "phase", "Phase Invert", "Phas", 0.0f, 2, true },
    { "filtersOn", "Filters", "Filt", 0.0f, 2, true },
    { "highPassOn", "Low Cut In", "Low ", 0.0f, 2, true },
    { "lowPassOn", "High Cut In", "High", 0.0f, 2, true },
    { "highPass", "Low Cut Frequency", "Low ", 20.0f, 2048, false },
    { "lowPass", "High Cut Frequency", "High", 22000.0f, 2048, false },
    { "eqOn", "EQ", "EQ", 0.0f, 2, true },
    { "lowOn", "Low Band", "Low ", 0.0f, 2, true },
    { "lowMidOn", "Low Mid Band", "Low ", 0.0f, 2, true },
    { "mid1On", "Mid 1 Band", "Mid ", 0.0f, 2, true },
    { "mid2On", "Mid 2 Band", "Mid ", 0.0f, 2, true },
    { "highMidOn", "High Mid Band", "High", 0.0f, 2, true },
    { "highOn", "High Band", "High", 0.0f, 2, true },
    { "lowFreq", "Low Shelf Frequency", "Low ", 100.0f, 2048, false },
    { "lowGain", "Low Shelf", "Low ", 0.0f, 2048, false },
    { "lowMidFreq", "Low Mid Frequency", "Low ", 350.0f, 2048, false },
    { "lowMidGain", "Low Mid Gain", "Low ", 0.0f, 2048, false },
    { "lowMidQ", "Low Mid Q", "Low ", 0.9f, 2048, false },
    { "mid1Freq", "Mid 1 Frequency", "Mid ", 800.0f, 2048, false },
    { "mid1Gain", "Mid 1 Gain", "Mid ", 0.0f, 2048, false },
    { "mid1Q", "Mid 1 Q", "Mid ", 2.0f, 2048, false },
    { "mid2Freq", "Mid 2 Frequency", "Mid ", 1600.0f, 2048, false },
    { "mid2Gain", "Mid 2 Gain", "Mid ", 0.0f, 2048, false },
    { "mid2Q", "Mid 2 Q", "Mid ", 2.0f, 2048, false },
    { "highMidFreq", "High Mid Frequency", "High", 3000.0f, 2048, false },
    { "highMidGain", "High Mid Gain", "High", 0.0f, 2048, false },
    { "highMidQ", "High Mid Q", "High", 0.9f, 2048, false },
    { "highFreq", "High Shelf Frequency", "High", 12000.0f, 2048, false },
    { "highGain", "High Shelf", "High", 0.0f, 2048, false },
    { "outputGain", "Output Gain", "Outp", 0.0f, 2048, false },
    { "bypass", "Bypass", "Bypa", 0.0f, 2, true },
    { "analogMatch", "Analog-matched response", "Mtch", 0.0f, 2, true },
    { "stereoMode", "Stereo Mode", "St M", 0.0f, 2, true },
    { "lowCutPlacement", "Low Cut Placement", "LC P", 0.0f, 3, true },
    { "highCutPlacement", "High Cut Placement", "HC P", 0.0f, 3, true },
    { "lowPlacement", "Low Band Placement", "Lo P", 0.0f, 3, true },
    { "lowMidPlacement", "Low Mid Placement", "LM P", 0.0f, 3, true },
    { "mid1Placement", "Mid 1 Placement", "M1 P", 0.0f, 3, true },
    { "mid2Placement", "Mid 2 Placement", "M2 P", 0.0f, 3, true },
    { "highMidPlacement", "High Mid Placement", "HM P", 0.0f, 3, true },
    { "highPlacement", "High Band Placement", "Hi P", 0.0f, 3, true },
    { "MasterBypassID", "Master Bypass", "Mast", 0.0f, 2, true },
};

struct ExpectedMeter
{
    const char* id;
    const char* name;
    int category;
    int type;
};

const ExpectedMeter expectedMeters[] = {
    { "Metr", "Gain Reduction Meter", 0x20002, 2 }, { "Mets", "Output Meter", 0x20001, 1 },
    { "Mett", "Input Meter", 0x20000, 0 },          { "Metu", "Gate Reduction Meter", 0x20003, 3 },
    { "Metv", "Gate Open Meter", 0x20004, 4 },
};

struct ExpectedConfiguration
{
    std::uint32_t stem;
    const char* realtimeId;
    const char* offlineId;
};

const ExpectedConfiguration expectedConfigurations[] = {
    { 0x00000001, "jcbb", "jybb" },
    { 0x00010002, "jccc", "jycc" },
};

} // namespace

TEST (HostDescription, MatchesWhatTheHostMustLearn)
{
    RVEQAudioProcessor processor;
    const auto description = describe (processor, PluginSettings::fromBuild());

    EXPECT_EQ (description.displayNames, juce::StringArray ("RV-EQ"));
    EXPECT_EQ (description.manufacturer, "Brimvane");
    EXPECT_EQ (description.description, "Six-band graphical equalizer and filters");
    EXPECT_EQ (description.category, 1);
    EXPECT_EQ (description.manufacturerId, 0x426D766Eu); // 'Bmvn'
    EXPECT_EQ (description.productId, fourCharCode ("SBEQ"));

    ASSERT_EQ (description.configurations.size(), std::size (expectedConfigurations));
    for (size_t i = 0; i < std::size (expectedConfigurations); ++i)
    {
        const auto& expected = expectedConfigurations[i];
        const auto& c = description.configurations[i];
        SCOPED_TRACE (expected.realtimeId);
        EXPECT_EQ (c.inputStemFormat, expected.stem);
        EXPECT_EQ (c.outputStemFormat, expected.stem);
        EXPECT_EQ (fourCharCodeToString (c.realtimePluginId), expected.realtimeId);
        EXPECT_EQ (fourCharCodeToString (c.offlinePluginId), expected.offlineId);
        EXPECT_EQ (c.manufacturerId, description.manufacturerId);
        EXPECT_EQ (c.productId, description.productId);
        EXPECT_TRUE (c.canBypass);
        EXPECT_FALSE (c.usesGenericInterface); // the plug-in brings its own editor
        EXPECT_TRUE (c.supportsMultiMono);
        EXPECT_TRUE (c.observesTransportState);
        EXPECT_TRUE (c.hasAudioInput && c.hasAudioOutput && c.hasBufferLength);
        EXPECT_EQ (c.bypassPortBytes, 4);
        EXPECT_EQ (c.meterTaps,
                   (std::vector<std::uint32_t> { fourCharCode ("Metr"), fourCharCode ("Mets"), fourCharCode ("Mett"),
                                                 fourCharCode ("Metu"), fourCharCode ("Metv") }));
        EXPECT_FALSE (c.hasMidiNode);
    }

    ASSERT_EQ (description.parameters.size(), std::size (expectedParameters));
    for (size_t i = 0; i < std::size (expectedParameters); ++i)
    {
        const auto& expected = expectedParameters[i];
        const auto& p = description.parameters[i];
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (p.id, expected.id);
        EXPECT_EQ (p.name, expected.name);
        EXPECT_EQ (p.shortName, expected.shortName);
        if (i < (size_t) ParameterTable::numControls) // the framework's own parameters, not the master bypass
        {
            auto* parameter = processor.getParameters()[ParameterTable::controlRows[i]];
            const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ASSERT_NE (ranged, nullptr);
            EXPECT_NEAR (ranged->convertFrom0to1 (p.defaultValue), expected.plainDefault,
                         1e-4f * std::max (1.0f, expected.plainDefault));
        }
        else
        {
            EXPECT_EQ (p.defaultValue, expected.plainDefault);
        }
        EXPECT_EQ (p.numSteps, expected.numSteps);
        EXPECT_EQ (p.discrete, expected.discrete);
    }

    ASSERT_EQ (description.meters.size(), std::size (expectedMeters));
    for (size_t i = 0; i < std::size (expectedMeters); ++i)
    {
        const auto& expected = expectedMeters[i];
        const auto& m = description.meters[i];
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (fourCharCodeToString (m.id), expected.id);
        EXPECT_EQ (m.name, expected.name);
        EXPECT_EQ (m.category, expected.category);
        EXPECT_EQ (m.type, expected.type);
        EXPECT_EQ (m.orientation, 1);
    }

    ASSERT_EQ (description.chunks.size(), 2u);
    EXPECT_EQ (description.chunks[0].id, 0x6A756365u); // 'juce'
    EXPECT_EQ (description.chunks[1].name, "Complete Controls State");
}

TEST (HostDescription, StemFormatsAreDistinctWithFixedMonoAndStereoCodes)
{
    const auto& formats = stemFormats();
    ASSERT_EQ (formats.size(), 34u);
    EXPECT_EQ (formats[0].channels, AudioChannelSet::mono());
    EXPECT_EQ (formats[0].code, 0x00000001u);
    EXPECT_EQ (formats[1].channels, AudioChannelSet::stereo());
    EXPECT_EQ (formats[1].code, 0x00010002u);

    std::set<std::uint32_t> codes;
    for (size_t i = 0; i < formats.size(); ++i)
    {
        codes.insert (formats[i].code);
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE (formats[i].channels, formats[j].channels) << formats[i].name << " and " << formats[j].name;
    }
    EXPECT_EQ (codes.size(), formats.size());
}

TEST (HostDescription, PluginIdsFollowTheChannelSets)
{
    struct Case
    {
        AudioChannelSet input, output;
        const char* realtime;
        const char* offline;
    };

    // The framework's list: disabled (a), mono (b), stereo (c), LCR (d), LCRS, quad (f), 5.0, 5.1 (h), 6.0, 6.1,
    // 7.0, 7.1, 7.0 SDDS, 7.1 SDDS, 7.0.2, 7.1.2, then Ambisonics 1 (q) to 3 (s).
    const Case cases[] = {
        { AudioChannelSet::mono(), AudioChannelSet::mono(), "jcbb", "jybb" },
        { AudioChannelSet::createLCR(), AudioChannelSet::createLCR(), "jcdd", "jydd" },
        { AudioChannelSet::mono(), AudioChannelSet::stereo(), "jcbc", "jybc" },
        { AudioChannelSet::disabled(), AudioChannelSet::stereo(), "jcac", "jyac" },
        { AudioChannelSet::create5point1(), AudioChannelSet::quadraphonic(), "jchf", "jyhf" },
        { AudioChannelSet::ambisonic (3), AudioChannelSet::ambisonic (1), "jcsq", "jysq" },
    };

    RVEQAudioProcessor processor;
    for (const auto& c : cases)
    {
        EXPECT_EQ (fourCharCodeToString (pluginId (processor, c.input, c.output, false)), c.realtime);
        EXPECT_EQ (fourCharCodeToString (pluginId (processor, c.input, c.output, true)), c.offline);
    }
}

namespace
{
class RecordingHost final : public Host
{
public:
    explicit RecordingHost (bool hasDescriptor)
        : descriptorAvailable (hasDescriptor)
    {
    }

    bool createEffectDescriptor() override { return descriptorAvailable; }

    void registerEffect (const juce::String& identifier, const Description& description) override
    {
        registered.emplace_back (identifier, description);
    }

    bool descriptorAvailable;
    std::vector<std::pair<juce::String, Description>> registered;
};
} // namespace

TEST (HostDescription, RegistersOnceWithADescriptorAndNothingWithout)
{
    RecordingHost host (true);
    EXPECT_EQ (describeToHost (host), 0);
    ASSERT_EQ (host.registered.size(), 1u);
    EXPECT_EQ (host.registered[0].first, "com.brimvane.rveq");
    EXPECT_EQ (host.registered[0].second.configurations.size(), 2u);

    RecordingHost withoutDescriptor (false);
    EXPECT_EQ (describeToHost (withoutDescriptor), -20004);
    EXPECT_TRUE (withoutDescriptor.registered.empty());
}
