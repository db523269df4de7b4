#include "plugin/HostInstance.h"

#include "processor/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace testing_helpers;

namespace
{
juce::MemoryBlock fetch (HostInstance& instance, std::uint32_t chunkId)
{
    const auto size = instance.getChunkSize (chunkId);
    const auto* chunk = instance.getChunk (chunkId);
    EXPECT_NE (chunk, nullptr);
    EXPECT_EQ ((int) chunk->getSize(), size);
    return *chunk;
}

juce::AudioBuffer<float> noise (int numChannels, int numSamples, juce::Random& random)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}
} // namespace

TEST (HostInstance, StateChunkRoundTrip)
{
    RVEQAudioProcessor source, target;
    HostInstance sourceInstance (source, nullptr);
    HostInstance targetInstance (target, nullptr);

    setPlainValue (source, ParameterIds::mid2Gain, -7.5f);
    setPlainValue (source, ParameterIds::lowPass, 9000.0f);
    setPlainValue (source, ParameterIds::eqOn, 1.0f);

    const auto chunk = fetch (sourceInstance, HostDescription::stateChunkId);
    EXPECT_EQ (chunk, saveState (source)); // the chunk is the processor's saved state
    EXPECT_TRUE (targetInstance.setChunk (HostDescription::stateChunkId, chunk.getData(), (int) chunk.getSize()));
    EXPECT_EQ (allPlainValues (target), allPlainValues (source));

    // A fetch hands out only the chunk this thread last asked the size of.
    targetInstance.getChunkSize (HostDescription::stateChunkId);
    EXPECT_EQ (targetInstance.getChunk (HostDescription::controlsChunkId), nullptr);

    EXPECT_EQ (targetInstance.getChunkSize (fourCharCode ("nope")), -1);
    EXPECT_EQ (targetInstance.getChunk (fourCharCode ("nope")), nullptr);
    EXPECT_FALSE (targetInstance.setChunk (fourCharCode ("nope"), chunk.getData(), (int) chunk.getSize()));
}

TEST (HostInstance, EachThreadFetchesTheBlobItAskedFor)
{
    RVEQAudioProcessor processor;
    HostInstance instance (processor, nullptr);

    std::promise<void> firstHasSize, secondHasSize;
    juce::MemoryBlock firstBlob, secondBlob;

    // The first thread sizes the chunk, then waits while the state changes and a second thread sizes it too.
    std::thread first ([&] {
        instance.getChunkSize (HostDescription::stateChunkId);
        firstHasSize.set_value();
        secondHasSize.get_future().wait();
        firstBlob = *instance.getChunk (HostDescription::stateChunkId);
    });

    firstHasSize.get_future().wait();
    setPlainValue (processor, ParameterIds::highGain, 11.0f);

    std::thread second ([&] {
        instance.getChunkSize (HostDescription::stateChunkId);
        secondHasSize.set_value();
        secondBlob = *instance.getChunk (HostDescription::stateChunkId);
    });

    first.join();
    second.join();

    RVEQAudioProcessor fromFirst, fromSecond;
    restoreState (fromFirst, firstBlob);
    restoreState (fromSecond, secondBlob);
    EXPECT_EQ (plainValue (fromFirst, ParameterIds::highGain), 0.0f);
    EXPECT_FLOAT_EQ (plainValue (fromSecond, ParameterIds::highGain), 11.0f);
}

TEST (HostInstance, SettingTheStateChunkReportsEveryHostParameter)
{
    RVEQAudioProcessor source;
    setPlainValue (source, ParameterIds::mid1Q, 4.5f);
    setPlainValue (source, ParameterIds::bypass, 1.0f);

    RVEQAudioProcessor target;
    std::vector<std::pair<juce::String, float>> reported;
    HostInstance instance (target, [&] (const juce::String& id, float value) { reported.emplace_back (id, value); });

    const auto chunk = saveState (source);
    instance.setChunk (HostDescription::stateChunkId, chunk.getData(), (int) chunk.getSize());

    // The controls in order, with their restored values; not the master bypass, not the meters.
    ASSERT_EQ (reported.size(), (size_t) ParameterTable::numControls);
    for (size_t k = 0; k < reported.size(); ++k)
    {
        const auto* id = ParameterTable::entries[(size_t) ParameterTable::controlRows[k]].id;
        EXPECT_EQ (reported[k].first, id);
        EXPECT_EQ (reported[k].second, target.getParameterTree().getParameter (id)->getValue()) << id;
    }

    EXPECT_FLOAT_EQ (plainValue (target, ParameterIds::mid1Q), 4.5f);
    EXPECT_EQ (reported[31].second, 1.0f); // bypass
}

TEST (HostInstance, ControlsChunkCarriesEveryHostParameter)
{
    RVEQAudioProcessor source, target;
    HostInstance sourceInstance (source, nullptr), targetInstance (target, nullptr);

    sourceInstance.setParameter ("lowGain", 0.8f);
    sourceInstance.setParameter ("highMidOn", 1.0f);
    sourceInstance.setParameter (HostDescription::masterBypassId, 1.0f);

    const auto chunk = fetch (sourceInstance, HostDescription::controlsChunkId);
    targetInstance.setChunk (HostDescription::controlsChunkId, chunk.getData(), (int) chunk.getSize());

    for (const int i : ParameterTable::controlRows)
    {
        const auto* id = ParameterTable::entries[(size_t) i].id;
        EXPECT_EQ (targetInstance.getParameter (id), sourceInstance.getParameter (id)) << id;
    }
    EXPECT_TRUE (targetInstance.isMasterBypassed());

    // Damaged chunks change nothing they cannot read.
    const char garbage[] = "\x05\x00\x00\x00zz";
    targetInstance.setChunk (HostDescription::controlsChunkId, garbage, sizeof (garbage));
    EXPECT_FLOAT_EQ (targetInstance.getParameter ("lowGain"), sourceInstance.getParameter ("lowGain"));
}

TEST (HostInstance, MasterBypassPassesInputAndFreezesWhatTheProcessorPublishes)
{
    juce::Random random (9);

    for (const float bypassParameter : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (bypassParameter);
        RVEQAudioProcessor processor;
        HostInstance instance (processor, nullptr);
        setPlainValue (processor, ParameterIds::bypass, bypassParameter);
        setPlainValue (processor, ParameterIds::inputGain, 9.0f);
        setPlainValue (processor, ParameterIds::eqOn, 1.0f);
        setPlainValue (processor, ParameterIds::lowOn, 1.0f);
        setPlainValue (processor, ParameterIds::lowGain, 12.0f);
        processor.addAnalyserConsumer();
        processor.prepareToPlay (48000.0, 256);

        juce::MidiBuffer midi;
        auto warmUp = noise (2, 256, random);
        instance.process (warmUp, midi);

        const auto inputLevel = processor.getInputLevelDb (0);
        const auto outputLevel = processor.getOutputLevelDb (1);
        const auto meter = processor.getParameterTree().getParameter (ParameterIds::outputMeter)->getValue();
        const auto position = processor.getAnalyserWritePos();
        const auto lastSample = processor.getAnalyserSample ((int) ((position + 2047) % 2048));

        ASSERT_TRUE (instance.setParameter (HostDescription::masterBypassId, 1.0f));
        EXPECT_EQ (plainValue (processor, ParameterIds::bypass), bypassParameter) << "the two bypasses stay apart";

        for (int block = 0; block < 4; ++block)
        {
            auto buffer = noise (2, 256, random);
            const juce::AudioBuffer<float> input (buffer);
            instance.process (buffer, midi);

            for (int c = 0; c < 2; ++c)
                ASSERT_EQ (std::memcmp (buffer.getReadPointer (c), input.getReadPointer (c), 256 * sizeof (float)), 0);
        }

        EXPECT_EQ (processor.getInputLevelDb (0), inputLevel);
        EXPECT_EQ (processor.getOutputLevelDb (1), outputLevel);
        EXPECT_EQ (processor.getParameterTree().getParameter (ParameterIds::outputMeter)->getValue(), meter);
        EXPECT_EQ (processor.getAnalyserWritePos(), position);
        EXPECT_EQ (processor.getAnalyserSample ((int) ((position + 2047) % 2048)), lastSample);

        // Switching the plug-in's own bypass leaves the master bypass alone.
        instance.setParameter (ParameterIds::bypass, 1.0f - bypassParameter);
        EXPECT_TRUE (instance.isMasterBypassed());
    }
}
