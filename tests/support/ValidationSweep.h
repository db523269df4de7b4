#pragma once

// What a plug-in validator does to a processor: every common rate and awkward
// block size, blocks that change length and one longer than promised, mono and
// stereo, every parameter at its edges and at random, between and during
// blocks, a state round trip at every step, silence, full-scale squares and
// sines at the ends of the band, release and prepare again. Nothing may become
// non-finite, and a block may not allocate once the processor is prepared.
//
// Header-only, because two kinds of binary run it: the processor linked in
// (tests/processor/) and the built bundles through the framework's hosting
// classes (tests/integration/), each against its own copy of the framework.
#include "support/RealtimeGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace validation
{
inline constexpr double sampleRates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
inline constexpr int blockSizes[] = { 1, 2, 3, 17, 64, 512, 4096, 8192 };

enum class Signal
{
    silence,
    square,  // full scale, 100 Hz
    lowSine, // 0 dBFS at 20 Hz
    highSine // 0 dBFS at 20 kHz (folded below a low rate's Nyquist, as a host would send it)
};

/** A continuous test signal, written into every channel of a block. */
struct Generator
{
    Signal signal = Signal::silence;
    double rate = 48000.0;
    std::int64_t position = 0;

    void fill (juce::AudioBuffer<float>& buffer)
    {
        const auto twoPi = juce::MathConstants<double>::twoPi;

        for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
        {
            const auto t = (double) position / rate;
            float value = 0.0f;

            if (signal == Signal::square)
                value = std::fmod (t * 100.0, 1.0) < 0.5 ? 1.0f : -1.0f;
            else if (signal == Signal::lowSine)
                value = (float) std::sin (twoPi * 20.0 * t);
            else if (signal == Signal::highSine)
                value = (float) std::sin (twoPi * 20000.0 * t);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, value);
        }
    }
};

inline float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
    return peak;
}

/** Empty when every sample is finite, else which one is not. */
inline juce::String firstNonFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return "sample " + juce::String (i) + " of channel " + juce::String (c) + " is "
                       + juce::String (buffer.getSample (c, i));

    return {};
}

/** The automatable parameters, as a host lists them. */
inline std::vector<juce::AudioProcessorParameter*> automatableParameters (juce::AudioProcessor& processor)
{
    std::vector<juce::AudioProcessorParameter*> result;
    for (auto* parameter : processor.getParameters())
        if (parameter->isAutomatable())
            result.push_back (parameter);
    return result;
}

/** Host automation from another thread while blocks run: random parameters, now and then at an edge. */
class AutomationThread
{
public:
    explicit AutomationThread (std::vector<juce::AudioProcessorParameter*> parameters)
        : thread ([this, parameters] {
              juce::Random random (99);
              while (running)
              {
                  auto* parameter = parameters[(size_t) random.nextInt ((int) parameters.size())];
                  const auto choice = random.nextInt (4);
                  parameter->setValueNotifyingHost (choice == 0 ? 0.0f : choice == 1 ? 1.0f : random.nextFloat());
                  std::this_thread::sleep_for (std::chrono::microseconds (200));
              }
          })
    {
    }

    ~AutomationThread()
    {
        running = false;
        thread.join();
    }

    AutomationThread (const AutomationThread&) = delete;
    AutomationThread& operator= (const AutomationThread&) = delete;

private:
    std::atomic<bool> running { true };
    std::thread thread;
};

/** What a block may do besides the processor's own work, which is nothing. Only a
    host's and a format wrapper's own code needs more, and each allowance says whose. */
struct Allowance
{
    int allocationsPerBlock = 0;         // and as many frees
    bool firstBlockAfterPrepare = false; // may allocate: a host sizing its own buffers
    bool locks = false;                  // a format wrapper's uncontended callback lock
    bool oversizedBlocks = true;         // false where the format forbids a block longer than prepared
};

/** A parameter's setting as the processor holds it. A restore leaves a parameter alone whose
    setting is already the saved one, so raw values may differ within one setting: switches
    compare as on or off, the rest by the text the processor gives their value. */
inline juce::String settingOf (juce::AudioProcessorParameter& parameter)
{
    const auto value = parameter.getValue();
    return parameter.isBoolean() ? juce::String (value >= 0.5f ? "on" : "off") : parameter.getText (value, 64);
}

/** One processor driven through the sweep. Every failure names the step it happened in. */
class Sweep
{
public:
    using DescribeSetting = std::function<juce::String (juce::AudioProcessorParameter&)>;

    Sweep (juce::AudioProcessor& processorToTest, const juce::String& name, Allowance allowanceToUse,
           bool negotiatesLayout, DescribeSetting describe = settingOf)
        : processor (processorToTest),
          label (name),
          allowance (allowanceToUse),
          layoutsNegotiated (negotiatesLayout),
          automatable (automatableParameters (processorToTest)),
          describeSetting (std::move (describe))
    {
    }

    /** The layouts to sweep: a format whose ports are fixed runs stereo only. */
    std::vector<int> channelCounts() const
    {
        return layoutsNegotiated ? std::vector<int> { 2, 1 } : std::vector<int> { 2 };
    }

    /** Every rate, layout and block size; stops at the first step that fails. */
    void runAll()
    {
        juce::Random random (4);

        for (const auto sweptRate : sampleRates)
        {
            for (const auto sweptChannels : channelCounts())
            {
                for (const auto size : blockSizes)
                {
                    prepare (sweptRate, size, sweptChannels);
                    runStep (random);
                    ++steps;

                    // These take long at tiny blocks, so once per rate and layout.
                    if (size == 512)
                    {
                        runEachParameterAtItsEdges (random);
                        expectSilenceToSettle();
                    }

                    if (::testing::Test::HasFailure())
                    {
                        ADD_FAILURE() << "stopped after the first failing step: " << where;
                        return;
                    }
                }
            }
        }

        processor.releaseResources();
        EXPECT_EQ (steps, (int) (std::size (sampleRates) * std::size (blockSizes) * channelCounts().size()));
        EXPECT_GT (blocks, steps * 100);
    }

    const std::vector<juce::AudioProcessorParameter*>& parameters() const noexcept { return automatable; }

private:
    /** Releases, sets the layout where the format negotiates one, prepares. */
    void prepare (double sampleRate, int blockSize, int numChannels)
    {
        processor.releaseResources();

        if (layoutsNegotiated)
        {
            const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (set);
            layout.outputBuses.add (set);
            EXPECT_TRUE (processor.setBusesLayout (layout)) << label << ": " << set.getDescription();
        }

        rate = sampleRate;
        preparedSize = blockSize;
        channels = numChannels;
        where = label + ", " + juce::String (rate) + " Hz, blocks of " + juce::String (blockSize) + ", "
                + (channels == 1 ? "mono" : "stereo");

        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
        buffer.setSize (channels, 2 * blockSize + 3);
        generator = { Signal::silence, rate, 0 };
        firstBlock = true;
    }

    /** Runs `total` samples of a signal in blocks of the given lengths, checking every block. */
    void run (Signal signal, std::int64_t total, const std::function<int()>& nextLength, const char* what)
    {
        generator.signal = signal;

        for (std::int64_t done = 0; done < total && ! ::testing::Test::HasFailure();)
        {
            const auto length = nextLength();
            processOne (length, what);
            done += length;
        }
    }

    void runFixed (Signal signal, std::int64_t total, const char* what)
    {
        run (
            signal, total, [this] { return preparedSize; }, what);
    }

    /** One block, with the calling thread's allocations, frees, locks and waits counted while it runs. */
    void processOne (int length, const char* what)
    {
        buffer.setSize (channels, length, false, false, true);
        generator.fill (buffer);

        juce::MidiBuffer midi;
        ++blocks;
        RealtimeGuard::Counts counts;
        {
            RealtimeGuard guard;
            processor.processBlock (buffer, midi);
            counts = guard.counts();
        }

        // A block longer than prepared is outside what prepare promised: the
        // wrappers may grow a buffer for it. It must still be processed soundly.
        const auto oversized = length > preparedSize;
        const auto mayAllocate = oversized || (firstBlock && allowance.firstBlockAfterPrepare);
        firstBlock = false;

        if (! mayAllocate)
        {
            const auto context = where + ": " + what + ", a block of " + juce::String (length);
            EXPECT_LE (counts.allocations, allowance.allocationsPerBlock) << context;
            EXPECT_LE (counts.frees, allowance.allocationsPerBlock) << context;

            if (! allowance.locks)
            {
                EXPECT_EQ (counts.locks, 0) << context;
                EXPECT_EQ (counts.waits, 0) << context;
            }
        }

        lastPeak = peakOf (buffer);
        const auto problem = firstNonFinite (buffer);
        EXPECT_TRUE (problem.isEmpty()) << where << ": " << what << ": " << problem;

        if (generator.signal == Signal::silence && silenceMustBeExact)
        {
            EXPECT_EQ (lastPeak, 0.0f) << where << ": " << what << ": silence in, sound out";
        }
    }

    /** One step: every signal, length pattern and parameter pattern, and a state round trip. */
    void runStep (juce::Random& random)
    {
        const auto varying = [this, &random] { return 1 + random.nextInt (preparedSize); };
        const auto enough = (std::int64_t) std::max (4 * preparedSize, 2048);

        // Fresh from prepare, silence in is silence out, whatever the settings.
        randomiseParameters (random);
        silenceMustBeExact = true;
        runFixed (Signal::silence, enough, "silence after prepare");
        silenceMustBeExact = false;

        for (const auto signal : { Signal::square, Signal::lowSine, Signal::highSine })
        {
            randomiseParameters (random);
            runFixed (signal, enough, "a loud signal, parameters set between blocks");
            {
                const AutomationThread automation (automatable);
                run (signal, enough, varying, "a loud signal in blocks of varying length, automated during blocks");
            }
            settleValuesSetOnOtherThreads();
            if (allowance.oversizedBlocks)
                processOne (2 * preparedSize + 3, "a block longer than prepared");
        }

        // Every parameter at one edge, at the other, and half and half both ways.
        for (int pattern = 0; pattern < 4; ++pattern)
        {
            for (size_t i = 0; i < automatable.size(); ++i)
            {
                const auto high = pattern == 1 || (pattern == 2 && i % 2 == 0) || (pattern == 3 && i % 2 == 1);
                automatable[i]->setValueNotifyingHost (high ? 1.0f : 0.0f);
            }

            runFixed (Signal::square, enough, "parameters at their edges");
            run (Signal::highSine, enough, varying, "parameters at their edges");
        }

        expectStateRoundTrip (random);
    }

    /** The framework's VST3 host keeps values set on other threads until its message thread
        flushes them to the plug-in, which a host's message loop does 60 times a second and a
        state save does first of all. A flush after later values were set on the message thread
        would send the older ones: a running host has long flushed them by then, and so is this. */
    void settleValuesSetOnOtherThreads()
    {
        juce::MemoryBlock unused;
        processor.getStateInformation (unused);
    }

    /** Each parameter alone at both its edges, the others random. */
    void runEachParameterAtItsEdges (juce::Random& random)
    {
        for (auto* parameter : automatable)
        {
            randomiseParameters (random);
            for (const auto edge : { 0.0f, 1.0f })
            {
                parameter->setValueNotifyingHost (edge);
                runFixed (Signal::square, preparedSize, "one parameter at an edge");
            }
        }
    }

    /** After loud blocks, a second of silence dies away below -120 dBFS. */
    void expectSilenceToSettle()
    {
        runFixed (Signal::square, (std::int64_t) rate / 4, "before silence");
        runFixed (Signal::silence, (std::int64_t) rate, "silence after sound");
        EXPECT_LT (lastPeak, 1.0e-6f) << where << ": the output has not settled after a second of silence";
    }

    /** A saved state restores to the settings it was saved with, however the parameters were
        moved in between, each time it is restored. */
    void expectStateRoundTrip (juce::Random& random)
    {
        // Hosts deliver parameter changes with the audio, an LV2 host a limited number per block,
        // and an LV2 plug-in reports restored values back the same way: enough blocks for all.
        const auto deliver = [this] (const char* what) {
            runFixed (Signal::square, std::max (8 * preparedSize, 4096), what);
        };

        randomiseParameters (random);
        deliver ("before saving");
        const auto saved = currentSettings();
        juce::MemoryBlock state;
        processor.getStateInformation (state);

        for (const auto* restore : { "first restore", "second restore" })
        {
            randomiseParameters (random);
            deliver ("before restoring");
            const auto moved = currentSettings();
            processor.setStateInformation (state.getData(), (int) state.getSize());
            deliver ("after restoring");
            const auto restored = currentSettings();

            EXPECT_NE (moved, saved) << where << ": the parameters did not move before the " << restore;
            for (int i = 0; i < saved.size(); ++i)
                EXPECT_EQ (restored[i], saved[i]) << where << ": after the " << restore;
        }
    }

    juce::StringArray currentSettings() const
    {
        juce::StringArray result;
        for (auto* parameter : automatable)
        {
            const auto value = parameter->getValue();
            EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f)
                << where << ": " << parameter->getName (40) << " is " << value;
            result.add (parameter->getName (40) + " " + describeSetting (*parameter));
        }
        return result;
    }

    void randomiseParameters (juce::Random& random)
    {
        for (auto* parameter : automatable)
            parameter->setValueNotifyingHost (random.nextFloat());
    }

    juce::AudioProcessor& processor;
    const juce::String label;
    const Allowance allowance;
    const bool layoutsNegotiated;
    const std::vector<juce::AudioProcessorParameter*> automatable;
    const DescribeSetting describeSetting;

    juce::String where;
    double rate = 0.0;
    int preparedSize = 0, channels = 2;
    juce::AudioBuffer<float> buffer;
    Generator generator;
    float lastPeak = 0.0f;
    bool silenceMustBeExact = false, firstBlock = true;
    int steps = 0, blocks = 0;
};
} // namespace validation
