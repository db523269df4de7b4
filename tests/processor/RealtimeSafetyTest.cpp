#include "ProcessorTestHelpers.h"

#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

using namespace testing_helpers;

namespace
{
void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
}

/** Processes one block with the guard armed and returns what the audio thread did. */
RealtimeGuard::Counts guardedBlock (RVEQAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    RealtimeGuard guard;
    processor.processBlock (buffer, midi);
    return guard.counts();
}

void expectNothing (const RealtimeGuard::Counts& counts, const std::string& where)
{
    EXPECT_EQ (counts.allocations, 0) << where;
    EXPECT_EQ (counts.frees, 0) << where;
    EXPECT_EQ (counts.locks, 0) << where;
    EXPECT_EQ (counts.waits, 0) << where;
}
} // namespace

TEST (RealtimeSafety, GuardSeesWhatItShould)
{
    // The test is only worth something if the counting works.
    static int* volatile escaped = nullptr; // keeps the compiler from eliding the pair
    juce::CriticalSection lock;
    RealtimeGuard::Counts counts;
    {
        RealtimeGuard guard;
        escaped = new int (3);
        delete escaped;
        juce::HeapBlock<float> block (64); // the framework's containers allocate with malloc
        block.realloc (128);
        const juce::ScopedLock scoped (lock);
        counts = guard.counts();
    }

    EXPECT_EQ (counts.allocations, 3);
    EXPECT_EQ (counts.frees, RealtimeGuard::reallocCountsAsFree() ? 2 : 1);
    EXPECT_EQ (counts.locks, 1);
}

TEST (RealtimeSafety, BlocksNeverAllocateLockOrWait)
{
    juce::Random random (31);

    for (const int channels : { 1, 2 })
    {
        RVEQAudioProcessor processor;
        ASSERT_TRUE (setLayout (processor, channels));
        processor.addAnalyserConsumer();
        processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (channels, 512);

        // Parameter changes between blocks, each one forcing a rebuild of the settings.
        for (int block = 0; block < 40; ++block)
        {
            for (int change = 0; change < 3; ++change)
            {
                const auto& definition = ParameterTable::entries[(size_t) ParameterTable::controlRows[(size_t) random.nextInt (ParameterTable::numControls)]];
                processor.getParameterTree().getParameter (definition.id)->setValueNotifyingHost (random.nextFloat());
            }

            fillNoise (buffer, random);
            expectNothing (guardedBlock (processor, buffer),
                           "block " + std::to_string (block) + ", " + std::to_string (channels) + " channels");
        }

        // A state restore, then blocks.
        RVEQAudioProcessor other;
        for (const auto& definition : ParameterTable::entries)
            other.getParameterTree().getParameter (definition.id)->setValueNotifyingHost (random.nextFloat());
        restoreState (processor, saveState (other));

        for (int block = 0; block < 5; ++block)
        {
            fillNoise (buffer, random);
            expectNothing (guardedBlock (processor, buffer), "after restore, block " + std::to_string (block));
        }
    }
}

TEST (RealtimeSafety, AutomationHandedOverOnTheAudioThreadAddsNothing)
{
    // Plug-in wrappers hand a host's automation to the parameters on the audio thread, just
    // before the block, and the parameter tree then calls the processor's listener there.
    RVEQAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::Random random (5);

    auto change = [] (juce::RangedAudioParameter& parameter, float value) {
        RealtimeGuard guard;
        parameter.setValue (value);
        parameter.sendValueChangedMessageToListeners (value);
        return guard.counts();
    };

    // The framework's own path takes its listener locks for any parameter; a meter has no
    // listener of the processor's, so what a control's change costs beyond it is the processor's.
    auto& meter = *processor.getParameterTree().getParameter (ParameterIds::inputMeter);

    // The first block takes the settings prepareToPlay marked, so each change below has to mark them again.
    fillNoise (buffer, random);
    expectNothing (guardedBlock (processor, buffer), "the first block");

    for (const auto* id : { ParameterIds::mid1Gain, ParameterIds::highPassOn, ParameterIds::lowMidQ })
    {
        SCOPED_TRACE (id);
        auto& control = *processor.getParameterTree().getParameter (id);
        const auto framework = change (meter, random.nextFloat());
        const auto counts = change (control, control.getValue() < 0.5f ? 0.75f : 0.25f);

        EXPECT_EQ (counts.allocations, 0);
        EXPECT_EQ (counts.frees, 0);
        EXPECT_EQ (counts.waits, 0);
        EXPECT_EQ (counts.locks, framework.locks);
        EXPECT_TRUE (processor.isSettingsDirty());

        fillNoise (buffer, random);
        expectNothing (guardedBlock (processor, buffer), "the block after it");
    }
}
