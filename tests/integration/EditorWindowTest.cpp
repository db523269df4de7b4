// The plug-in's window in a real host window on a display: the built VST3 is loaded through
// the framework's hosting classes, and its editor opened, resized and closed while audio runs
// on another thread. Runs under a virtual display (see with-display.sh).

#include "BuiltPlugin.h"
#include "MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <thread>

using message_loop::drainPostedMessages;
using message_loop::pump;

namespace
{
/** Bytes the process has allocated and not freed. */
size_t bytesInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

/** A host's audio thread: blocks of noise at about the pace of a real device. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p)
        : instance (p),
          thread ([this] { run(); })
    {
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    int blocksProcessed() const { return blocks.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (3);

        while (running)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (c, i, random.nextFloat() * 0.2f - 0.1f);

            instance.processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    juce::AudioPluginInstance& instance;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

/** The window a host puts a plug-in's editor in. */
class HostWindow final : public juce::DocumentWindow
{
public:
    explicit HostWindow (juce::AudioProcessorEditor& editor)
        : DocumentWindow ("RV-EQ", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&editor, true);
        setVisible (true);
    }
};

/** Opens the editor, waits for it to show, optionally resizes it, and closes it. Returns the
    size the editor opened at. */
juce::Rectangle<int> openResizeAndClose (juce::AudioPluginInstance& instance, std::optional<juce::Point<int>> resizeTo)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (editor == nullptr)
    {
        ADD_FAILURE() << "no editor";
        return {};
    }

    juce::Rectangle<int> opened;
    {
        HostWindow window (*editor);
        pump (400);
        opened = editor->getLocalBounds();

        if (resizeTo.has_value())
        {
            editor->setSize (resizeTo->x, resizeTo->y);
            pump (300);
        }

        drainPostedMessages();
        window.clearContentComponent();
        drainPostedMessages();
    }

    drainPostedMessages();
    editor.reset();
    pump (100);
    return opened;
}
} // namespace

TEST (EditorWindow, OpensResizesAndClosesWhileAudioRuns)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "no display: run this test through with-display.sh";

    auto instance = built_plugin::load ("VST3");
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());
    instance->prepareToPlay (48000.0, 256);

    {
        AudioThread audio (*instance);

        // Our own window, not the framework's generic one, at its first size.
        EXPECT_EQ (openResizeAndClose (*instance, juce::Point<int> (1000, 475)), juce::Rectangle<int> (1600, 760));

        // Reopened at the size the last one was given, several times over.
        EXPECT_EQ (openResizeAndClose (*instance, juce::Point<int> (1200, 570)), juce::Rectangle<int> (1000, 475));
        EXPECT_EQ (openResizeAndClose (*instance, {}), juce::Rectangle<int> (1200, 570));

        // Further rounds must give back what they take: about 30 KiB stay over six rounds, while
        // one editor left behind per round keeps about 150 KiB each. Under a sanitizer its own
        // allocator serves the memory and the figures mallinfo2 reads never move: there the leak
        // checker, which reports at exit whatever nothing points to any more, stands in.
        const auto before = bytesInUse();
        for (int round = 0; round < 6; ++round)
            openResizeAndClose (*instance, juce::Point<int> (round % 2 == 0 ? 1600 : 1200, round % 2 == 0 ? 760 : 570));
        const auto growth = (double) bytesInUse() - (double) before;

#if ! RVEQ_SANITIZER_BUILD
        EXPECT_LT (growth, 256.0 * 1024.0) << "six open and close rounds kept " << growth / 1024.0 << " KiB";
#else
        (void) growth;
#endif
        EXPECT_GT (audio.blocksProcessed(), 100);
    }

    instance->releaseResources();
}
