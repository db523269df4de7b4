#include "editor/EditorTestHelpers.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

// Every thread a host runs at once, on one instance: blocks on an audio thread,
// automation on a second, state saved and restored on a third, and on the
// message thread the plug-in's editor opened, resized, painted, touched and
// closed, while its tick and its display's tick run with the message loop and
// the display consumes the analyser, in a window on a virtual display
// (tests/integration/with-display.sh). The ordinary run checks that nothing
// breaks; under ThreadSanitizer (scripts/test-threads) any unsynchronised
// access is reported.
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

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

/** The host's message-thread side. Each round opens the editor the processor makes, keeps it
    open long enough for its own ticks and its display's to run several times, and meanwhile, one
    step per tick of this script: resizes it through its size as a host window does, paints it,
    moves a control as a user does, or drags a marker on the display; then closes it. */
class MessageThreadScript final : private juce::Timer
{
public:
    /** Runs for the given time, and on until `othersDone` says the other threads did enough too
        and the editor has been round a few times: a slow machine or build stretches the run
        rather than failing it. */
    MessageThreadScript (RVEQAudioProcessor& p, double seconds, std::function<bool()> othersDone)
        : processor (p),
          endTime (now() + seconds * 1000.0),
          enoughElsewhere (std::move (othersDone))
    {
        startTimer (5);
    }

    ~MessageThreadScript() override { stopTimer(); }

    int editorsOpened = 0;
    int editorsTicked = 0; // rounds in which the editor's own tick moved its meters
    int spectraSeen = 0;   // rounds in which the display's tick drew the analysed audio
    int resizes = 0;
    int paints = 0;
    int touches = 0;
    bool wrongEditor = false;

private:
    void timerCallback() override
    {
        if (editor == nullptr)
        {
            // Every kind of step must have had its rounds: a slow build (a sanitizer's, a busy
            // machine) gets fewer steps into each 250 ms round, so it runs longer, up to a limit
            // after which the expectations below report what was missing.
            const auto everyStepDone = editorsOpened >= minimumRounds && editorsTicked >= minimumRounds
                                       && spectraSeen >= minimumRounds && resizes >= minimumRounds
                                       && paints >= minimumRounds && touches >= minimumRounds;
            const auto givenUp = now() >= endTime + giveUpMilliseconds;

            if (wrongEditor || (now() >= endTime && ((everyStepDone && enoughElsewhere()) || givenUp)))
            {
                stopTimer();
                juce::MessageManager::getInstance()->stopDispatchLoop();
                return;
            }

            open();
            return;
        }

        if (now() - openedAt >= openMilliseconds)
        {
            close();
            return;
        }

        switch (step++ % 4)
        {
            case 0:
                resize();
                break;
            case 1:
                paint();
                break;
            case 2:
                touchAControl();
                break;
            default:
                dragAMarker();
                break;
        }
    }

    void open()
    {
        // What a host does to show the window; the processor owns the decision what to show.
        editor.reset (processor.createEditorIfNeeded());
        auto* ours = dynamic_cast<RVEQAudioProcessorEditor*> (editor.get());

        if (ours == nullptr)
        {
            wrongEditor = true;
            editor.reset();
            return;
        }

        controls = editor_testing::findControls (*ours);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        openedAt = now();
        ++editorsOpened;
    }

    void close()
    {
        // Judged at the end of the round: the ticks ran with the message loop meanwhile.
        if (auto* ours = dynamic_cast<RVEQAudioProcessorEditor*> (editor.get()); ours->getShownInputDb (0) > -100.0f)
            ++editorsTicked;

        if (controls.display != nullptr)
        {
            const auto& spectrum = controls.display->getSpectrumDb();
            if (std::any_of (spectrum.begin(), spectrum.end(), [] (float level) { return level > -100.0f; }))
                ++spectraSeen;
        }

        controls = {};
        editor.reset();
    }

    void resize()
    {
        // Sizes across the window's whole range, at its aspect ratio.
        static constexpr int widths[] = { 800, 1600, 2400, 1234, 900, 2000 };
        const auto width = widths[(size_t) (resizes % 6)];
        editor->setSize (width, width * 19 / 40);
        ++resizes;
    }

    void paint()
    {
        (void) editor->createComponentSnapshot (editor->getLocalBounds(), true, 0.25f);
        ++paints;
    }

    /** A value box or knob moved, a switch flipped, or RESET pressed, as a user does. */
    void touchAControl()
    {
        const auto choice = random.nextInt (4);

        if (choice == 0 && controls.reset != nullptr)
        {
            controls.reset->triggerClick();
        }
        else if (choice == 1 && controls.bandOn[0] != nullptr)
        {
            auto* button = controls.bandOn[(size_t) random.nextInt (6)];
            button->setToggleState (! button->getToggleState(), juce::sendNotificationSync);
        }
        else if (controls.bandGain[0] != nullptr)
        {
            auto* slider = controls.bandGain[(size_t) random.nextInt (6)];
            const juce::Slider::ScopedDragNotification drag (*slider);
            slider->setValue (slider->getMinimum()
                                  + random.nextDouble() * (slider->getMaximum() - slider->getMinimum()),
                              juce::sendNotificationSync);
        }

        ++touches;
    }

    /** A marker grabbed, dragged and let go on the display, each drag framed by its gestures. */
    void dragAMarker()
    {
        auto* display = controls.display;
        if (display == nullptr)
            return;

        const auto from = display->bandPoint (random.nextInt (6));
        const juce::Point<float> to ((float) random.nextInt (std::max (display->getWidth(), 1)),
                                     (float) random.nextInt (std::max (display->getHeight(), 1)));
        const auto mods = random.nextBool() ? mouse::left : mouse::leftWithCtrl;
        display->mouseDown (mouse::at (*display, from, mods));
        display->mouseDrag (mouse::at (*display, to, mods));
        display->mouseUp (mouse::at (*display, to, mods));
        ++touches;
    }

    static constexpr int minimumRounds = 3;

    // Long enough for several of the editor's and the display's 33 ms ticks.
    static constexpr double openMilliseconds = 250.0;
    static constexpr double giveUpMilliseconds = 120000.0;

    RVEQAudioProcessor& processor;
    const double endTime;
    const std::function<bool()> enoughElsewhere;
    juce::Random random { 4 };
    int step = 0;
    double openedAt = 0.0;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    editor_testing::EditorControls controls;
};

bool isFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}
/** After the threads are gone, the instance is as good as a fresh one: the values a host sets
    last come back through a save and a restore, into another instance and into itself, and a
    block through it sounds as through a fresh instance given the same state. */
void expectTheInstanceStillHoldsWhatItIsTold (RVEQAudioProcessor& processor)
{
    auto& tree = processor.getParameterTree();
    juce::Random random (5);
    std::vector<float> lastSet; // plain values: a switch's raw value may be anything on its side of 0.5

    const auto plainOf = [] (RVEQAudioProcessor& p, const char* id) {
        return p.getParameterTree().getRawParameterValue (id)->load();
    };

    for (const int i : ParameterTable::controlRows)
    {
        const auto* id = ParameterTable::entries[(size_t) i].id;
        tree.getParameter (id)->setValueNotifyingHost (random.nextFloat());
        lastSet.push_back (plainOf (processor, id));
    }

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    RVEQAudioProcessor fresh;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());

    // Moved away, then restored from the same state.
    for (const int i : ParameterTable::controlRows)
        tree.getParameter (ParameterTable::entries[(size_t) i].id)->setValueNotifyingHost (random.nextFloat());
    processor.setStateInformation (saved.getData(), (int) saved.getSize());

    for (const int i : ParameterTable::controlRows)
    {
        const auto* id = ParameterTable::entries[(size_t) i].id;
        const auto k = (size_t) (std::find (ParameterTable::controlRows.begin(), ParameterTable::controlRows.end(), i)
                                 - ParameterTable::controlRows.begin());
        EXPECT_EQ (plainOf (fresh, id), lastSet[k]) << id << ", another instance";
        EXPECT_EQ (plainOf (processor, id), lastSet[k]) << id << ", the same instance";
    }

    juce::AudioBuffer<float> block (2, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (c, i, random.nextFloat() - 0.5f);

    juce::AudioBuffer<float> out[2] { block, block };
    RVEQAudioProcessor* instances[2] { &processor, &fresh };
    juce::MidiBuffer midi;

    for (size_t k = 0; k < 2; ++k)
    {
        instances[k]->setRateAndBufferSizeDetails (48000.0, 512);
        instances[k]->prepareToPlay (48000.0, 512);
        instances[k]->processBlock (out[k], midi);
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block.getNumSamples(); ++i)
            ASSERT_EQ (out[0].getSample (c, i), out[1].getSample (c, i)) << "channel " << c << ", sample " << i;
}
} // namespace

TEST (Concurrency, EveryHostThreadAtOnce)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "no display: run this test through tests/integration/with-display.sh";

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
            const auto& definition = ParameterTable::entries[(size_t) ParameterTable::controlRows[(size_t) random.nextInt (ParameterTable::numControls)]];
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

        EXPECT_FALSE (script.wrongEditor) << "the processor did not make its own editor";
        EXPECT_GE (script.editorsOpened, 3);
        EXPECT_GE (script.editorsTicked, 3);
        EXPECT_GE (script.spectraSeen, 3);
        EXPECT_GE (script.resizes, 3);
        EXPECT_GE (script.paints, 3);
        EXPECT_GE (script.touches, 3);
    }

    EXPECT_FALSE (nonFinite);
    expectTheInstanceStillHoldsWhatItIsTold (processor);
    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (prepares.load(), 0);
    EXPECT_GT (changes.load(), 100);
    EXPECT_GT (restores.load(), 10);
    EXPECT_GT (saves.load(), 10);
}
