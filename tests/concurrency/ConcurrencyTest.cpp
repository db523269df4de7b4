#include "display/RVEQDisplay.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

// Every thread a host runs at once, on one instance: blocks on an audio thread,
// automation on a second, state saved and restored on a third, and on the
// message thread an editor opened, resized, painted and closed while a display
// consumes the analyser. The ordinary run checks that nothing breaks; under
// ThreadSanitizer (scripts/test-threads) any unsynchronised access is reported.
namespace
{
/** How long the threads run together: RVEQ_STRESS_SECONDS, or two seconds. */
double runSeconds()
{
    if (const auto* text = std::getenv ("RVEQ_STRESS_SECONDS"))
        if (const auto seconds = std::atof (text); seconds > 0.0)
            return seconds;

    return 2.0;
}

/** The host's message-thread side: on each tick, one step of opening, resizing,
    painting and closing the editor, with a display beside it. */
class MessageThreadScript final : private juce::Timer
{
public:
    /** Runs for the given time, and on until `othersDone` says the other threads did enough too
        and the editor has been round a few times: a slow machine or build stretches the run
        rather than failing it. */
    MessageThreadScript (RVEQAudioProcessor& p, double seconds, std::function<bool()> othersDone)
        : processor (p), endTime (juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0),
          enoughElsewhere (std::move (othersDone))
    {
        startTimer (5);
    }

    ~MessageThreadScript() override { stopTimer(); }

    int editorsOpened = 0;
    int resizes = 0;
    int paints = 0;
    int spectrumUpdates = 0;

private:
    void timerCallback() override
    {
        if (juce::Time::getMillisecondCounterHiRes() >= endTime && editorsOpened >= minimumRounds && step % 8 == 0
            && enoughElsewhere())
        {
            close();
            stopTimer();
            juce::MessageManager::getInstance()->stopDispatchLoop();
            return;
        }

        switch (step++ % 8)
        {
            case 0:
                // What a host does to show the window; the processor owns the decision what to show.
                editor.reset (processor.createEditorIfNeeded());
                display = std::make_unique<RVEQDisplay> (processor);
                display->setSize (600, 200);
                if (editor != nullptr)
                {
                    editor->setVisible (true);
                    ++editorsOpened;
                }
                break;

            case 7:
                close();
                break;

            default:
                if (editor != nullptr)
                {
                    // Sizes across the window's whole range; the editor may constrain them.
                    static constexpr int widths[] = { 800, 1600, 2400, 1234, 900, 2000 };
                    const auto width = widths[(size_t) (step % 6)];
                    editor->setSize (width, width * 19 / 40);
                    ++resizes;
                    (void) editor->createComponentSnapshot (editor->getLocalBounds().withSizeKeepingCentre (
                                                                std::min (editor->getWidth(), 400),
                                                                std::min (editor->getHeight(), 300)),
                                                            true, 0.25f);
                    ++paints;
                }

                display->updateSpectrum();
                (void) display->createComponentSnapshot (display->getLocalBounds());
                ++spectrumUpdates;
                break;
        }
    }

    void close()
    {
        editor.reset();
        display.reset();
    }

    static constexpr int minimumRounds = 3;

    RVEQAudioProcessor& processor;
    const double endTime;
    const std::function<bool()> enoughElsewhere;
    int step = 0;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<RVEQDisplay> display;
};

bool isFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}
} // namespace

TEST (Concurrency, EveryHostThreadAtOnce)
{
    const auto seconds = runSeconds();
    RVEQAudioProcessor processor;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, prepares { 0 }, changes { 0 }, restores { 0 }, saves { 0 };
    std::atomic<bool> nonFinite { false };

    // Blocks of every length up to 512, re-prepared now and then at another rate just
    // before a block, as a host may do on its audio thread.
    std::thread audio ([&] {
        static constexpr double rates[] = { 44100.0, 48000.0, 96000.0, 22050.0, 192000.0 };
        juce::Random random (1);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        double phase = 0.0;

        while (running)
        {
            const auto rate = rates[(size_t) prepares % std::size (rates)];
            processor.setRateAndBufferSizeDetails (rate, 512);
            processor.prepareToPlay (rate, 512);
            ++prepares;

            for (int block = 0; block < 200 && running; ++block)
            {
                const auto numSamples = 1 + random.nextInt (512);
                buffer.setSize (2, numSamples, false, false, true);
                for (int i = 0; i < numSamples; ++i, phase += 0.07)
                {
                    buffer.setSample (0, i, (float) std::sin (phase));
                    buffer.setSample (1, i, random.nextFloat() * 2.0f - 1.0f);
                }

                processor.processBlock (buffer, midi);
                if (! isFinite (buffer))
                    nonFinite = true;
                ++blocks;
            }
        }
    });

    // Host automation: every control, with gestures around some of the changes.
    std::thread automation ([&] {
        juce::Random random (2);
        auto& parameters = processor.getParameterTree();

        while (running)
        {
            const auto& definition = ParameterTable::entries[(size_t) random.nextInt (ParameterTable::numControls)];
            auto* parameter = parameters.getParameter (definition.id);
            const auto gesture = random.nextInt (4) == 0;

            if (gesture)
                parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (random.nextFloat());
            if (gesture)
                parameter->endChangeGesture();

            ++changes;
            std::this_thread::yield();
        }
    });

    // Session saves and restores: the instance's own state back, or another one.
    std::thread state ([&] {
        RVEQAudioProcessor other;
        juce::Random random (3);
        for (const auto& definition : ParameterTable::entries)
            other.getParameterTree().getParameter (definition.id)->setValueNotifyingHost (random.nextFloat());
        juce::MemoryBlock otherState;
        other.getStateInformation (otherState);

        while (running)
        {
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            ++saves;

            const auto& blob = random.nextBool() ? saved : otherState;
            processor.setStateInformation (blob.getData(), (int) blob.getSize());
            ++restores;
        }
    });

    {
        MessageThreadScript script (processor, seconds, [&] {
            return blocks > 100 && prepares > 0 && changes > 100 && restores > 10 && saves > 10;
        });
        juce::MessageManager::getInstance()->runDispatchLoop();

        running = false;
        audio.join();
        automation.join();
        state.join();

        EXPECT_GE (script.editorsOpened, 3);
        EXPECT_GE (script.resizes, 3);
        EXPECT_GE (script.spectrumUpdates, 3);
    }

    EXPECT_FALSE (nonFinite);
    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (prepares.load(), 0);
    EXPECT_GT (changes.load(), 100);
    EXPECT_GT (restores.load(), 10);
    EXPECT_GT (saves.load(), 10);
}
