// Google Test first: the X headers define names (None, Bool) that it uses.
#include <gtest/gtest.h>

// The framework's X declarations too, for the host's own X connection, which the window test
// settles before each teardown.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "HostingHelpers.h"
#include "MessageLoop.h"

#include "support/TemporaryFolder.h"
#include "support/ValidationSweep.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <juce_gui_extra/juce_gui_extra.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

// A validator's sweep (tests/support/ValidationSweep.h) over the built VST3
// and LV2 bundles through the framework's hosting classes, and the editor
// opened, resized and closed in a real window while blocks run.
using namespace hosting;
using namespace validation;
using message_loop::drainPostedMessages;
using message_loop::pump;

namespace
{
class ValidationSweep : public EachFormat
{
};

/** Points HOME at a new empty folder while it lives. The plug-in's window remembers its size in
    the user's settings file, and here the host, not the test, creates the window, so the test
    cannot give it a file of its own: the file starts absent and never is the user's. */
class ScopedEmptyHome
{
public:
    ScopedEmptyHome()
    {
        if (const auto* home = std::getenv ("HOME"))
            previous = home;

        setenv ("HOME", folder.get().getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedEmptyHome()
    {
        if (previous.has_value())
            setenv ("HOME", previous->c_str(), 1);
        else
            unsetenv ("HOME");
    }

    ScopedEmptyHome (const ScopedEmptyHome&) = delete;
    ScopedEmptyHome& operator= (const ScopedEmptyHome&) = delete;

private:
    TemporaryFolder folder { "rveq-home" };
    std::optional<std::string> previous;
};

/** The pixels of a screen area as the X server shows them, empty if they cannot be read. */
std::vector<unsigned long> grabScreen (juce::Rectangle<int> area)
{
    std::vector<unsigned long> pixels;
    auto* connection = XOpenDisplay (nullptr);
    if (connection == nullptr)
        return pixels;

    if (auto* image = XGetImage (connection, DefaultRootWindow (connection), area.getX(), area.getY(),
                                 (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap))
    {
        pixels.reserve ((size_t) area.getWidth() * (size_t) area.getHeight());
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                pixels.push_back (XGetPixel (image, x, y));

        XDestroyImage (image);
    }

    XCloseDisplay (connection);
    return pixels;
}

/** Whether the window has been drawn: no one colour covers half of it, as the host's black
    fill does before the plug-in's window shows (the editor's commonest colour covers a tenth). */
bool isPainted (const std::vector<unsigned long>& pixels)
{
    std::unordered_map<unsigned long, size_t> counts;
    for (auto p : pixels)
        if (++counts[p] > pixels.size() / 2)
            return false;

    return ! pixels.empty();
}

/** Runs the message loop until the condition holds, for at most 30 s (a machine running many
    tests at once can take a good part of that); whether it held. */
bool pumpUntil (const std::function<bool()>& condition)
{
    for (int waited = 0; waited < 30000; waited += 100)
    {
        if (condition())
            return true;

        pump (100);
    }

    return condition();
}

size_t differingPixels (const std::vector<unsigned long>& a, const std::vector<unsigned long>& b)
{
    size_t count = 0;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            ++count;
    return count;
}

/** The framework's LV2 host shows the plug-in's window inside an embedding window of its own,
    which takes the plug-in window's size from the X server's notice of each change. It reads the
    size when the window appears and only then asks for the notices, so a resize that the server
    carries out in between is never told: on a loaded machine the plug-in's window, at its full
    size, then stays hidden behind a 1 x 1 embedding and the host shows black. This gives the
    embedding the size the plug-in asked the host for, as the missed notice would have, and has
    it pass its size on to its X windows, which it also skipped at times. */
void mendTheHostsEmbedding (const juce::Component& editor)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* embedding = dynamic_cast<juce::XEmbedComponent*> (desktop.getComponent (i)))
        {
            if (embedding->getLocalBounds() != editor.getLocalBounds())
                embedding->setSize (editor.getWidth(), editor.getHeight());

            embedding->updateEmbeddedBounds();
        }
}

/** The framework's host windows for VST3 and LV2 editors post, on each X notice that the plug-in's
    window moved or resized, a message that points at the host window itself; one still queued
    when that window is deleted runs on freed memory. Called just before the host's editor is
    deleted, this delivers what has been posted, has the X server carry out every request the
    host has made and drops the notices that follow (the window they concern is going), then
    delivers what is still queued and returns at once, reading no X notice after it. */
void settleTheHostsWindows()
{
    drainPostedMessages();

    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (juce::XWindowSystem::getInstance()->getDisplay(), True);
    }

    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });

    for (int round = 0; round < 1000 && ! *delivered; ++round)
        juce::dispatchNextMessageOnSystemQueue (false);

    ASSERT_TRUE (*delivered) << "the message loop did not deliver a posted message";
}

/** Closes the host's editor as a host does: out of its window, which then leaves the desktop. */
void closeTheHostsEditor (juce::Component& window, std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    drainPostedMessages();
    window.removeChildComponent (editor.get());
    settleTheHostsWindows();
    editor.reset();
    window.removeFromDesktop();
    pump (100);
}

/** Runs a step over and over on a thread of its own until stopped or gone, so that the thread
    ends however the test does, an assertion's early return included. */
class LoopThread
{
public:
    explicit LoopThread (std::function<void()> step)
        : thread ([this, step = std::move (step)] {
              while (running)
                  step();
          })
    {
    }

    ~LoopThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

private:
    std::atomic<bool> running { true };
    std::thread thread;
};

/** What the format's wrapper and the test's host do in a block besides the processor's own work.
    - JUCE 7.0.5's VST3 client wrapper copies each bus's channel mapping, a std::vector, in every
      block (ClientBufferMapperData::setUpInputChannels in juce_VST3Common.h): one allocation and
      one free per block. Its LV2 client resizes its audio buffer to each block keeping the
      content, which reallocates whenever a block is longer than the one before
      (LV2PluginInstance::run in juce_LV2_Client.cpp): one of each for such a block.
    - The framework's hosts size their own buffers in the first block after a prepare.
    - Both wrappers take the processor's callback lock around every block, uncontended.
    - VST3 forbids a block longer than the prepared maximum, and JUCE 7.0.5's client wrapper
      copies the input into scratch buffers of the prepared size without a check, so such a
      block overruns them before the processor sees it. LV2 sets no such limit and gets one.
    The processor itself allocates nothing: tests/processor/ValidationSweepTest.cpp runs the same
    sweep on it with no allowance, oversized blocks included. */
Allowance wrapperAllowance (const juce::String& formatName)
{
    if (formatName == "VST3")
        return { 1, true, true, false };

    return { 1, true, true, true };
}

/** An LV2 host formats values itself, from its own copy of each value; that copy is the host's
    last raw value until the plug-in reports a change. So a control's setting is its value put on
    the control's grid, as the plug-in holds it. */
juce::String lv2Setting (juce::AudioProcessorParameter& parameter)
{
    for (const auto& definition : ParameterTable::entries)
    {
        if (parameter.getName (100) == definition.name && ! parameter.isBoolean())
        {
            const juce::NormalisableRange<float> grid (definition.minimum, definition.maximum, definition.step);
            const auto plain = definition.minimum + parameter.getValue() * (definition.maximum - definition.minimum);
            return juce::String (grid.snapToLegalValue (plain), 4);
        }
    }

    return settingOf (parameter);
}
} // namespace

TEST_P (ValidationSweep, RatesBlockSizesLayoutsAndParameters)
{
    const auto instance = loadBuiltPlugin (formatName);
    ASSERT_NE (instance, nullptr);

    // An LV2 host fixes the ports in the bundle's metadata: stereo only. VST3 negotiates both.
    Sweep sweep (*instance, formatName, wrapperAllowance (formatName), formatName == "VST3",
                 formatName == "LV2" ? lv2Setting : settingOf);
    ASSERT_GE (sweep.parameters().size(), (size_t) ParameterTable::numControls);
    sweep.runAll();
}

TEST_P (ValidationSweep, EditorOpensAndClosesWhileProcessing)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "no display: run this test through with-display.sh";
    const ScopedEmptyHome home; // the editor's remembered size starts afresh
    const auto instance = loadBuiltPlugin (formatName);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());
    instance->prepareToPlay (48000.0, 256);

    const auto automatable = automatableParameters (*instance);
    std::atomic<bool> loud { false }, nonFinite { false };
    std::atomic<int> blocks { 0 };
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    juce::Random random (5);

    LoopThread audio ([&] {
        // Noise, so that the spectrum and the meters keep moving; or silence.
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, loud ? random.nextFloat() * 1.6f - 0.8f : 0.0f);

        instance->processBlock (buffer, midi);
        if (firstNonFinite (buffer).isNotEmpty())
            nonFinite = true;
        ++blocks;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    });

    // The sizes each round opens at and is then given: the plug-in's own window opens at its
    // design size, then at the size it was last given. The framework's LV2 wrapper writes
    // ui:noUserResize into every bundle's UI metadata, and its LV2 host passes a host-side
    // resize on to the plug-in only now and then, so there only the first opening is checked.
    const juce::Rectangle<int> sizes[] = { { 1600, 760 }, { 2000, 950 }, { 1200, 570 }, { 1600, 760 } };
    const auto resizesReachThePlugin = formatName == "VST3";

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        const auto blocksBefore = blocks.load();

        // Automation from the second round on; the first watches the window alone.
        std::unique_ptr<AutomationThread> automation;
        if (round > 0)
            automation = std::make_unique<AutomationThread> (automatable);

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
        pump (400);

        if (round == 0 || resizesReachThePlugin)
        {
            EXPECT_EQ (editor->getLocalBounds(), sizes[round]) << "not the plug-in's own window at its remembered size";
        }

        if (round == 0)
        {
            // The window follows the audio: once it shows a still picture in silence, sound
            // changes it, as the display's tick draws the analysed signal and the editor's tick
            // the meters. Waited for rather than timed, as a loaded machine paints late.
            const auto bounds = window.getScreenBounds();
            const auto grab = [&] {
                if (formatName == "LV2")
                    mendTheHostsEmbedding (*editor);

                return grabScreen (bounds);
            };
            std::vector<unsigned long> quiet;
            auto painted = false;
            loud = false;
            const auto still = pumpUntil ([&] {
                auto now = grab();
                painted = isPainted (now);
                const auto same = painted && now == quiet;
                quiet = std::move (now);
                return same;
            });
            ASSERT_TRUE (still) << "the window never showed a still picture in silence; the last one "
                                << (painted ? "was painted but moving" : "was not painted (one colour over half of it)");

            loud = true;
            EXPECT_TRUE (pumpUntil ([&] { return differingPixels (quiet, grab()) > quiet.size() / 200; }))
                << "the window looked the same in silence and with sound";
        }

        // The host resizes the window through the editor's size.
        editor->setSize (sizes[round + 1].getWidth(), sizes[round + 1].getHeight());
        window.setSize (editor->getWidth(), editor->getHeight());
        pump (300);

        closeTheHostsEditor (window, editor);

        EXPECT_EQ (instance->getActiveEditor(), nullptr);
        EXPECT_GT (blocks.load(), blocksBefore) << "blocks stopped while the editor was open";
    }

    audio.stop();
    instance->releaseResources();
    EXPECT_FALSE (nonFinite);
}

// A user turns a knob in the plug-in's own window, with the pointer, as the window system delivers
// it: the host's copy of the value follows, the way each format tells the host (a VST3 host hears
// of the edit itself, an LV2 host from the plug-in's messages with the audio).
TEST_P (ValidationSweep, TheHostHoldsAValueSetInThePlugInsWindow)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "no display: run this test through with-display.sh";
    const ScopedEmptyHome home; // the window opens at its design size
    const auto instance = loadBuiltPlugin (formatName);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 256);
    auto* gain = hostedParametersById (*instance).at (hostedIdFor (formatName, ParameterIds::inputGain));
    const auto before = gain->getValue();

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    LoopThread audio ([&] {
        buffer.clear();
        instance->processBlock (buffer, midi);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    });

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    juce::Component window;
    window.setOpaque (true);
    window.addAndMakeVisible (*editor);
    window.setSize (editor->getWidth(), editor->getHeight());
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] {
        if (formatName == "LV2")
            mendTheHostsEmbedding (*editor);
        return isPainted (grabScreen (window.getScreenBounds()));
    })) << "the plug-in's window never showed";

    // The input gain knob's middle, in the window at its design size; dragged up, it turns up.
    ASSERT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (1600, 760));
    const auto knob = window.getScreenBounds().getTopLeft() + juce::Point<int> (90, 196);
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto screen = DefaultScreen (display);
    XTestFakeMotionEvent (display, screen, knob.x, knob.y, 0);
    XTestFakeButtonEvent (display, 1, True, 50);
    for (int step = 1; step <= 8; ++step)
        XTestFakeMotionEvent (display, screen, knob.x, knob.y - 10 * step, 30);
    XTestFakeButtonEvent (display, 1, False, 50);
    XFlush (display);

    const auto heard = pumpUntil ([&] { return gain->getValue() > before + 0.1f; });
    XCloseDisplay (display);
    EXPECT_TRUE (heard) << "the host holds " << gain->getValue() << ", as before the drag (" << before << ")";

    audio.stop();
    closeTheHostsEditor (window, editor);
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, ValidationSweep, ::testing::Values ("VST3", "LV2"));
