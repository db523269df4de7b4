#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

using namespace testing_helpers;
using Category = juce::AudioProcessorParameter::Category;

namespace
{
enum class Kind
{
    control,
    toggle,
    choice,
    meter
};

struct ExpectedParameter
{
    const char* id;
    const char* name;
    Kind kind;
    float minimum, maximum, step, skew, defaultValue;
    const char* label;
    Category category;
    int version = 1;
    const char* choices = ""; // a choice's texts, separated by "|"
};

constexpr auto generic = Category::genericParameter;

// Written out independently of the production table: saved sessions and host
// automation depend on every field here.
const ExpectedParameter expectedParameters[] = {
    { "inputGain", "Input Gain", Kind::control, -24, 24, 0.1f, 1, 0, "dB", generic },
    { "phase", "Phase Invert", Kind::toggle, 0, 1, 1, 1, 0, "", generic },
    { "filtersOn", "Filters", Kind::toggle, 0, 1, 1, 1, 0, "", generic },
    { "highPassOn", "Low Cut In", Kind::toggle, 0, 1, 1, 1, 0, "", generic },
    { "lowPassOn", "High Cut In", Kind::toggle, 0, 1, 1, 1, 0, "", generic },
    { "highPass", "Low Cut Frequency", Kind::control, 20, 500, 1, 0.35f, 20, "Hz", generic },
    { "lowPass", "High Cut Frequency", Kind::control, 2000, 22000, 1, 0.32f, 22000, "Hz", generic },
    { "eqOn", "EQ", Kind::toggle, 0, 1, 1, 1, 0, "", generic },
    { "lowOn", "Low Band", Kind::toggle, 0, 1, 1, 1, 0, "", generic },
    { "lowMidOn", "Low Mid Band", Kind::toggle, 0, 1, 1, 1, 0, "", generic },
    { "mid1On", "Mid 1 Band", Kind::toggle, 0, 1, 1, 1, 0, "", generic },
    { "mid2On", "Mid 2 Band", Kind::toggle, 0, 1, 1, 1, 0, "", generic },
    { "highMidOn", "High Mid Band", Kind::toggle, 0, 1, 1, 1, 0, "", generic },
    { "highOn", "High Band", Kind::toggle, 0, 1, 1, 1, 0, "", generic },
    { "lowFreq", "Low Shelf Frequency", Kind::control, 20, 2000, 1, 0.35f, 100, "Hz", generic },
    { "lowGain", "Low Shelf", Kind::control, -15, 15, 0.1f, 1, 0, "dB", generic },
    { "lowMidFreq", "Low Mid Frequency", Kind::control, 100, 2000, 1, 0.35f, 350, "Hz", generic },
    { "lowMidGain", "Low Mid Gain", Kind::control, -15, 15, 0.1f, 1, 0, "dB", generic },
    { "lowMidQ", "Low Mid Q", Kind::control, 0.2f, 12, 0.01f, 0.35f, 0.9f, "", generic },
    { "mid1Freq", "Mid 1 Frequency", Kind::control, 180, 6000, 1, 0.35f, 800, "Hz", generic },
    { "mid1Gain", "Mid 1 Gain", Kind::control, -15, 15, 0.1f, 1, 0, "dB", generic },
    { "mid1Q", "Mid 1 Q", Kind::control, 0.2f, 12, 0.01f, 0.35f, 2, "", generic },
    { "mid2Freq", "Mid 2 Frequency", Kind::control, 300, 12000, 1, 0.35f, 1600, "Hz", generic },
    { "mid2Gain", "Mid 2 Gain", Kind::control, -15, 15, 0.1f, 1, 0, "dB", generic },
    { "mid2Q", "Mid 2 Q", Kind::control, 0.2f, 12, 0.01f, 0.35f, 2, "", generic },
    { "highMidFreq", "High Mid Frequency", Kind::control, 600, 12000, 1, 0.35f, 3000, "Hz", generic },
    { "highMidGain", "High Mid Gain", Kind::control, -15, 15, 0.1f, 1, 0, "dB", generic },
    { "highMidQ", "High Mid Q", Kind::control, 0.2f, 12, 0.01f, 0.35f, 0.9f, "", generic },
    { "highFreq", "High Shelf Frequency", Kind::control, 2000, 22000, 1, 0.35f, 12000, "Hz", generic },
    { "highGain", "High Shelf", Kind::control, -15, 15, 0.1f, 1, 0, "dB", generic },
    { "outputGain", "Output Gain", Kind::control, -24, 24, 0.1f, 1, 0, "dB", generic },
    { "bypass", "Bypass", Kind::toggle, 0, 1, 1, 1, 0, "", generic },
    { "gainReductionMeter", "Gain Reduction Meter", Kind::meter, 0, 24, 0, 1, 0, "",
      Category::compressorLimiterGainReductionMeter },
    { "outputMeter", "Output Meter", Kind::meter, 0, 1, 0, 1, 0, "", Category::outputMeter },
    { "inputMeter", "Input Meter", Kind::meter, 0, 1, 0, 1, 0, "", Category::inputMeter },
    { "gateReductionMeter", "Gate Reduction Meter", Kind::meter, 0, 1, 0, 1, 0, "",
      Category::expanderGateGainReductionMeter },
    { "gateOpenMeter", "Gate Open Meter", Kind::meter, 0, 1, 0, 1, 0, "", Category::analysisMeter },
    // Added after the meters, so that every earlier parameter keeps its index.
    { "analogMatch", "Analog-matched response", Kind::toggle, 0, 1, 1, 1, 0, "", generic, 2 },
    { "stereoMode", "Stereo Mode", Kind::choice, 0, 1, 1, 1, 0, "", generic, 3, "Left / Right|Mid / Side" },
    { "lowCutPlacement", "Low Cut Placement", Kind::choice, 0, 2, 1, 1, 0, "", generic, 3, "Both|Left / Mid|Right / Side" },
    { "highCutPlacement", "High Cut Placement", Kind::choice, 0, 2, 1, 1, 0, "", generic, 3, "Both|Left / Mid|Right / Side" },
    { "lowPlacement", "Low Band Placement", Kind::choice, 0, 2, 1, 1, 0, "", generic, 3, "Both|Left / Mid|Right / Side" },
    { "lowMidPlacement", "Low Mid Placement", Kind::choice, 0, 2, 1, 1, 0, "", generic, 3, "Both|Left / Mid|Right / Side" },
    { "mid1Placement", "Mid 1 Placement", Kind::choice, 0, 2, 1, 1, 0, "", generic, 3, "Both|Left / Mid|Right / Side" },
    { "mid2Placement", "Mid 2 Placement", Kind::choice, 0, 2, 1, 1, 0, "", generic, 3, "Both|Left / Mid|Right / Side" },
    { "highMidPlacement", "High Mid Placement", Kind::choice, 0, 2, 1, 1, 0, "", generic, 3, "Both|Left / Mid|Right / Side" },
    { "highPlacement", "High Band Placement", Kind::choice, 0, 2, 1, 1, 0, "", generic, 3, "Both|Left / Mid|Right / Side" },
};
} // namespace

TEST (ParameterSet, MatchesTheHostContractInOrder)
{
    RVEQAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), (int) std::size (expectedParameters));

    for (size_t i = 0; i < std::size (expectedParameters); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);

        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), expected.id);
        EXPECT_EQ (ranged->getVersionHint(), expected.version);
        EXPECT_EQ (ranged->getName (100), expected.name);
        EXPECT_EQ (ranged->getLabel(), expected.label);
        EXPECT_EQ (ranged->getCategory(), expected.category);
        EXPECT_EQ (ranged->isAutomatable(), expected.kind != Kind::meter);
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), expected.defaultValue);

        if (expected.kind == Kind::toggle)
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr);
            continue;
        }

        if (expected.kind == Kind::choice)
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged);
            ASSERT_NE (choice, nullptr);
            EXPECT_EQ (choice->choices.joinIntoString ("|"), expected.choices);
            continue;
        }

        auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*> (ranged);
        ASSERT_NE (floatParameter, nullptr);
        const auto& range = floatParameter->range;
        EXPECT_FLOAT_EQ (range.start, expected.minimum);
        EXPECT_FLOAT_EQ (range.end, expected.maximum);
        EXPECT_FLOAT_EQ (range.interval, expected.step);
        EXPECT_FLOAT_EQ (range.skew, expected.skew);
        EXPECT_FALSE (range.symmetricSkew);
    }
}

TEST (ParameterSet, ControlsSnapToTheirGridThroughTheirSkew)
{
    struct Case
    {
        const char* id;
        float normalised;
        float plain;
    };

    const Case cases[] = {
        { "highPass", 0.5f, 86.0f },  // skew 0.35 puts the middle of the knob low
        { "lowPass", 0.5f, 4293.0f }, // the one frequency with skew 0.32
        { "lowFreq", 0.5f, 293.0f },  { "highFreq", 0.5f, 4760.0f },   { "mid1Q", 0.5f, 1.83f },
        { "lowGain", 0.25f, -7.5f },  { "inputGain", 0.123f, -18.1f }, // linear, tenths of a decibel
    };

    RVEQAudioProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        processor.getParameterTree().getParameter (c.id)->setValueNotifyingHost (c.normalised);
        EXPECT_NEAR (plainValue (processor, c.id), c.plain, 1e-4f);
    }
}

TEST (ParameterSet, FreshInstanceHasEverySwitchOff)
{
    RVEQAudioProcessor processor;

    for (const auto& expected : expectedParameters)
    {
        if (expected.kind == Kind::toggle)
        {
            EXPECT_EQ (plainValue (processor, expected.id), 0.0f) << expected.id;
        }
    }
}

TEST (ParameterSet, EveryControlChangeMarksTheSettingsDirty)
{
    RVEQAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);

    for (const int i : ParameterTable::controlRows)
    {
        const auto* id = expectedParameters[i].id;
        SCOPED_TRACE (id);

        processSilence (processor);
        ASSERT_FALSE (processor.isSettingsDirty());

        auto* parameter = processor.getParameterTree().getParameter (id);
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
        EXPECT_TRUE (processor.isSettingsDirty());
    }
}

TEST (ParameterSet, MeterWritesNeverMarkTheSettingsDirty)
{
    RVEQAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);

    for (const auto& expected : expectedParameters)
    {
        if (expected.kind != Kind::meter)
            continue;

        const auto* id = expected.id;
        SCOPED_TRACE (id);

        processSilence (processor);
        auto* parameter = processor.getParameterTree().getParameter (id);
        parameter->setValue (0.7f);
        parameter->setValueNotifyingHost (0.3f);
        EXPECT_FALSE (processor.isSettingsDirty());
    }
}
