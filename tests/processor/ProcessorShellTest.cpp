#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

using namespace testing_helpers;
using juce::AudioChannelSet;

TEST (ProcessorShell, AcceptsOnlyMatchingMonoOrStereo)
{
    struct Case
    {
        const char* name;
        AudioChannelSet input;
        AudioChannelSet output;
        bool accepted;
    };

    const Case cases[] = {
        { "mono to mono", AudioChannelSet::mono(), AudioChannelSet::mono(), true },
        { "stereo to stereo", AudioChannelSet::stereo(), AudioChannelSet::stereo(), true },
        { "stereo to mono", AudioChannelSet::stereo(), AudioChannelSet::mono(), false },
        { "mono to stereo", AudioChannelSet::mono(), AudioChannelSet::stereo(), false },
        { "disabled input", AudioChannelSet::disabled(), AudioChannelSet::stereo(), false },
        { "disabled both", AudioChannelSet::disabled(), AudioChannelSet::disabled(), false },
        { "5.1 both", AudioChannelSet::create5point1(), AudioChannelSet::create5point1(), false },
        { "LCR both", AudioChannelSet::createLCR(), AudioChannelSet::createLCR(), false },
        { "discrete pair", AudioChannelSet::discreteChannels (2), AudioChannelSet::discreteChannels (2), false },
    };

    RVEQAudioProcessor processor;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.name;
    }
}

TEST (ProcessorShell, HasFixedStereoMainBuses)
{
    RVEQAudioProcessor processor;

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (false));
}

TEST (ProcessorShell, AnswersTheFramework)
{
    RVEQAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "RV-EQ");
    EXPECT_EQ (processor.getAlternateDisplayNames(), juce::StringArray ("RV-EQ"));
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
}

TEST (ProcessorShell, HasOneProgramThatCannotBeChanged)
{
    RVEQAudioProcessor processor;
    const auto before = saveState (processor);

    for (const int index : { -1, 0, 1, 7, 1000 })
    {
        processor.setCurrentProgram (index);
        processor.changeProgramName (index, "Renamed");
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_EQ (processor.getProgramName (index), juce::String());
    }

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (saveState (processor), before);
}
