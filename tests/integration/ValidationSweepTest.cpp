#include "HostingHelpers.h"

#include "support/RealtimeGuard.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

// What a plug-in validator does to the built bundles, through the framework's
// hosting classes: every common rate and awkward block size, blocks that change
// length and one longer than promised, mono and stereo, every parameter at its
// edges and at random, between and during blocks, a state round trip at every
// step, silence, full-scale squares and sines at the ends of the band, release
// and prepare again. Nothing may crash, no sample or parameter may stop being
// finite, and a block may not allocate once the instance is prepared.
using namespace hosting;

namespace validation
{
extern const VirtualDisplay* display; // started by the binary's main
}

namespace
{
constexpr double sampleRates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
constexpr int blockSizes[] = { 1, 2, 3, 17, 64, 512, 4096, 8192 };

enum class Signal
{
    silence,
    square, // full scale, 100 Hz
    lowSine, // 0 dBFS at 20 Hz
    highSine // 0 dBFS at 20 kHz (folded back below a low rate's Nyquist, as a host would send it)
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

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
    return peak;
}

juce::String firstNonFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return "sample " + juce::String (i) + " of channel " + juce::String (c) + " is "
                     + juce::String (buffer.getSample (c, i));

    return {};
}

/** Host automation from another thread while blocks run: random parameters, now and then at an edge. */
class AutomationThread
{
public:
    explicit AutomationThread (const std::vector<juce::AudioProcessorParameter*>& parameters)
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

private:
    std::atomic<bool> running { true };
    std::thread thread;
};

/** One hosted instance driven through the sweep. Every failure names the step it happened in. */
class Sweep
{
public:
    Sweep (juce::AudioPluginInstance& pluginInstance, const juce::String& format)
        : instance (pluginInstance), formatName (format)
    {
        for (auto* parameter : instance.getParameters())
            if (parameter->isAutomatable())
                automatable.push_back (parameter);
    }

    /** Releases if needed, sets the layout where the format negotiates one, prepares. */
    void prepare (double sampleRate, int blockSize, int numChannels)
    {
        instance.releaseResources();

        if (formatName == "VST3")
        {
            const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (set);
            layout.outputBuses.add (set);
            ASSERT_TRUE (instance.setBusesLayout (layout)) << set.getDescription();
        }

        rate = sampleRate;
        preparedSize = blockSize;
        channels = numChannels;
        where = formatName + ", " + juce::String (rate) + " Hz, blocks of " + juce::String (blockSize) + ", "
              + (channels == 1 ? "mono" : "stereo");

        instance.setRateAndBufferSizeDetails (rate, blockSize);
        instance.prepareToPlay (rate, blockSize);
        buffer.setSize (channels, 2 * blockSize + 3);
        generator = { Signal::silence, rate, 0 };
    }

    /** Runs `total` samples of the current signal in blocks of the given lengths, checking every block. */
    void run (Signal signal, std::int64_t total, const std::function<int()>& nextLength, const char* what)
    {
        generator.signal = signal;

        for (std::int64_t done = 0; done < total;)
        {
            const auto length = nextLength();
            processOne (length, what);
            if (::testing::Test::HasFailure())
                return;
            done += length;
        }
    }

    /** One block; the audio thread's allocations and frees are counted while it runs. */
    void processOne (int length, const char* what)
    {
        buffer.setSize (channels, length, false, false, true);
        generator.fill (buffer);

        juce::MidiBuffer midi;
        RealtimeGuard::Counts counts;
        {
            RealtimeGuard guard;
            instance.processBlock (buffer, midi);
            counts = guard.counts();
        }

        lastPeak = peakOf (buffer);
        EXPECT_EQ (counts.allocations, 0) << where << ": " << what << ", a block of " << length;
        EXPECT_EQ (counts.frees, 0) << where << ": " << what << ", a block of " << length;

        const auto problem = firstNonFinite (buffer);
        EXPECT_TRUE (problem.isEmpty()) << where << ": " << what << ": " << problem;

        if (signal() == Signal::silence && silenceMustBeExact)
            EXPECT_EQ (lastPeak, 0.0f) << where << ": " << what << ": silence in, sound out";
    }

    /** The whole of one step: every signal, length pattern, parameter pattern and a state round trip. */
    void runStep (juce::Random& random)
    {
        const auto fixed = [this] { return preparedSize; };
        const auto varying = [this, &random] { return 1 + random.nextInt (preparedSize); };
        const auto enough = (std::int64_t) std::max (4 * preparedSize, 2048);

        // Fresh from prepare, silence in is silence out, whatever the settings.
        randomiseParameters (random);
        silenceMustBeExact = true;
        run (Signal::silence, enough, fixed, "silence after prepare");
        silenceMustBeExact = false;

        const Signal loud[] = { Signal::square, Signal::lowSine, Signal::highSine };
        for (const auto signal : loud)
        {
            randomiseParameters (random);
            run (signal, enough, fixed, "a loud signal, parameters set between blocks");
            {
                AutomationThread automation (automatable);
                run (signal, enough, varying, "a loud signal in blocks of varying length, automated during blocks");
            }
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

            run (Signal::square, enough, fixed, "parameters at their edges");
            run (Signal::highSine, enough, varying, "parameters at their edges");
        }

        expectStateRoundTrip (random);
    }

    /** Each parameter alone at both its edges, the others random: slow at tiny blocks, so once per rate. */
    void runEachParameterAtItsEdges (juce::Random& random)
    {
        for (auto* parameter : automatable)
        {
            randomiseParameters (random);
            for (const auto edge : { 0.0f, 1.0f })
            {
                parameter->setValueNotifyingHost (edge);
                run (Signal::square, preparedSize, [this] { return preparedSize; }, "one parameter at an edge");
            }
        }
    }

    /** After loud blocks, a second of silence dies away below -120 dBFS. */
    void expectSilenceToSettle()
    {
        run (Signal::square, (std::int64_t) rate / 4, [this] { return preparedSize; }, "before silence");
        run (Signal::silence, (std::int64_t) rate, [this] { return preparedSize; }, "silence after sound");
        EXPECT_LT (lastPeak, 1.0e-6f) << where << ": the output has not settled after a second of silence";
    }

    void expectStateRoundTrip (juce::Random& random)
    {
        randomiseParameters (random);
        run (Signal::square, preparedSize, [this] { return preparedSize; }, "before saving");
        const auto before = values();

        juce::MemoryBlock state;
        instance.getStateInformation (state);
        randomiseParameters (random);
        instance.setStateInformation (state.getData(), (int) state.getSize());
        run (Signal::square, preparedSize, [this] { return preparedSize; }, "after restoring");

        const auto after = values();
        ASSERT_EQ (after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_NEAR (after[i], before[i], 1.0e-5f) << where << ": " << automatable[i]->getName (40);
    }

    std::vector<float> values() const
    {
        std::vector<float> result;
        for (auto* parameter : automatable)
        {
            const auto value = parameter->getValue();
            EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f)
                << where << ": " << parameter->getName (40) << " is " << value;
            result.push_back (value);
        }
        return result;
    }

    void randomiseParameters (juce::Random& random)
    {
        for (auto* parameter : automatable)
            parameter->setValueNotifyingHost (random.nextFloat());
    }

    Signal signal() const noexcept { return generator.signal; }

    juce::AudioPluginInstance& instance;
    const juce::String formatName;
    std::vector<juce::AudioProcessorParameter*> automatable;
    juce::String where;

private:
    double rate = 0.0;
    int preparedSize = 0, channels = 2;
    juce::AudioBuffer<float> buffer;
    Generator generator;
    float lastPeak = 0.0f;
    bool silenceMustBeExact = false;
};

class ValidationSweep : public ::testing::TestWithParam<const char*>
{
protected:
    juce::String formatName { GetParam() };
};

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace

TEST_P (ValidationSweep, RatesBlockSizesLayoutsAndParameters)
{
    const auto instance = loadBuiltPlugin (formatName);
    ASSERT_NE (instance, nullptr);
    Sweep sweep (*instance, formatName);
    ASSERT_GT (sweep.automatable.size(), (size_t) ParameterTable::numControls - 1);

    // An LV2 host fixes the ports in the bundle's metadata: stereo only. VST3 negotiates both.
    const std::vector<int> layouts = formatName == "VST3" ? std::vector<int> { 2, 1 } : std::vector<int> { 2 };
    juce::Random random (4);

    for (const auto rate : sampleRates)
    {
        for (const auto channels : layouts)
        {
            for (const auto size : blockSizes)
            {
                sweep.prepare (rate, size, channels);
                sweep.runStep (random);

                if (size == 512)
                {
                    sweep.runEachParameterAtItsEdges (random);
                    sweep.expectSilenceToSettle();
                }

                ASSERT_FALSE (HasFailure()) << "stopped after the first failing step: " << sweep.where;
            }
        }
    }

    instance->releaseResources();
}

TEST_P (ValidationSweep, EditorOpensAndClosesWhileProcessing)
{
    ASSERT_FALSE (validation::display->name().empty()) << validation::display->error();
    const auto instance = loadBuiltPlugin (formatName);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());
    instance->prepareToPlay (48000.0, 256);

    std::vector<juce::AudioProcessorParameter*> automatable;
    for (auto* parameter : instance->getParameters())
        if (parameter->isAutomatable())
            automatable.push_back (parameter);

    std::atomic<bool> running { true }, nonFinite { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        Generator generator { Signal::square, 48000.0, 0 };

        while (running)
        {
            generator.fill (buffer);
            instance->processBlock (buffer, midi);
            if (firstNonFinite (buffer).isNotEmpty())
                nonFinite = true;
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    {
        const AutomationThread automation (automatable);

        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE ("round " + std::to_string (round));
            const auto blocksBefore = blocks.load();

            // What a host does to show the plug-in's window: the editor in a window of its own on the desktop.
            std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            EXPECT_EQ (instance->getActiveEditor(), editor.get());

            juce::Component window;
            window.setOpaque (true);
            window.addAndMakeVisible (*editor);
            window.setSize (std::max (editor->getWidth(), 1), std::max (editor->getHeight(), 1));
            window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            window.setVisible (true);
            pumpMessages (300);

            EXPECT_GT (editor->getWidth(), 0);
            EXPECT_GT (editor->getHeight(), 0);

            // The host resizes the window; the editor may hold to its own limits.
            for (const auto scale : { 1.25, 0.8 })
            {
                editor->setSize ((int) (editor->getWidth() * scale), (int) (editor->getHeight() * scale));
                window.setSize (editor->getWidth(), editor->getHeight());
                pumpMessages (150);
            }

            window.removeChildComponent (editor.get());
            editor.reset();
            window.removeFromDesktop();
            pumpMessages (100);

            EXPECT_EQ (instance->getActiveEditor(), nullptr);
            EXPECT_GT (blocks.load(), blocksBefore) << "blocks stopped while the editor was open";
        }
    }

    running = false;
    audio.join();
    instance->releaseResources();
    EXPECT_FALSE (nonFinite);
}

INSTANTIATE_TEST_SUITE_P (Formats, ValidationSweep, ::testing::Values ("VST3", "LV2"));
