#include "RenderTestHelpers.h"

#include "ProgressBar.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using namespace render_testing;

namespace
{
/** A long file written block by block, so the test itself stays small. */
void writeLongFile (const juce::File& file, double seconds)
{
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 2, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();

    const auto block = makeSignal (2, 48000);

    for (int second = 0; second < (int) seconds; ++second)
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples()));
}
} // namespace

TEST (RenderStreaming, PeakMemoryDoesNotGrowWithTheFileLength)
{
#if RVEQ_SANITIZER_BUILD
    GTEST_SKIP() << "a sanitizer's allocator holds freed memory back, so resident memory measures it, not the render";
#else
    ScratchFolder scratch;
    long peakKb[2] {};
    const double seconds[2] { 2.0, 240.0 };

    for (int i = 0; i < 2; ++i)
    {
        const auto in = scratch.file ("in" + juce::String (i) + ".wav");
        writeLongFile (in, seconds[i]);
        const auto run = runBinary (
            { in.getFullPathName(), scratch.file ("out.flac").getFullPathName(), "--preset", "master-tilt", "--quiet" },
            scratch.file ("home"), scratch.get());
        ASSERT_EQ (run.exitCode, 0) << run.err;
        peakKb[i] = run.peakResidentKb;
        in.deleteFile();
    }

    // Four minutes of stereo take 92 MB as floats and 46 MB as the file itself;
    // a streaming render needs the same few blocks for any length.
    EXPECT_GT (peakKb[0], 0);
    EXPECT_LT (peakKb[1] - peakKb[0], 12 * 1024) << peakKb[0] << " kB for 2 s, " << peakKb[1] << " kB for 240 s";
#endif
}

TEST (RenderStreaming, ProgressBarOnlyOnATerminalAndNotWhenQuiet)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeLongFile (in, 20.0);
    const juce::StringArray arguments { in.getFullPathName(), scratch.file ("out.wav").getFullPathName() };

    struct Case
    {
        const char* name;
        bool terminal;
        bool quiet;
        bool expectBar;
        bool expectSummary;
    };

    for (const auto& c : { Case { "piped", false, false, false, true }, Case { "terminal", true, false, true, true },
                           Case { "terminal, quiet", true, true, false, false } })
    {
        SCOPED_TRACE (c.name);
        auto withQuiet = arguments;
        if (c.quiet)
            withQuiet.add ("--quiet");

        const auto run = runBinary (withQuiet, scratch.file ("home"), scratch.get(), c.terminal);
        ASSERT_EQ (run.exitCode, 0) << run.err;

        EXPECT_EQ (run.err.find ("%") != std::string::npos, c.expectBar) << run.err;
        EXPECT_EQ (run.err.find ('\r') != std::string::npos, c.expectBar) << run.err;
        EXPECT_EQ (run.out.find ("x realtime") != std::string::npos, c.expectSummary) << run.out;

        if (c.expectSummary)
        {
            for (const auto* line : { "duration  20.000 s", "input     peak", "output    peak", " dBFS   RMS " })
                EXPECT_NE (run.out.find (line), std::string::npos) << line << " in\n" << run.out;
        }
    }
}

TEST (RenderStreaming, ProgressBarRedrawsAtMostTenTimesASecond)
{
    std::ostringstream out;
    double now = 0.0;
    Render::ProgressBar bar (out, 48000 * 10, 48000.0, [&] { return now; });

    // A thousand updates over two seconds.
    for (int i = 0; i < 1000; ++i, now += 0.002)
        bar.update (i * 480);

    EXPECT_GE (bar.getNumDrawings(), 19);
    EXPECT_LE (bar.getNumDrawings(), 21);

    bar.finish();
    const auto text = out.str();
    EXPECT_EQ (text.substr (text.rfind ('\r', text.size() - 2)).find_first_not_of (" \r"), std::string::npos)
        << "the last thing written erases the bar";
}

TEST (RenderStreaming, ASignalStopsTheRenderAndLeavesOutAsItWas)
{
    // Ctrl-C, a closed terminal and the quit key, sent to the running binary while it writes.
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeLongFile (in, 240.0);
    const auto out = scratch.file ("out.wav");
    const juce::String previousContent ("what OUT held before");

    for (const auto signal : { SIGINT, SIGHUP, SIGQUIT })
    {
        SCOPED_TRACE (strsignal (signal));
        out.replaceWithText (previousContent);
        auto sent = false;

        const auto run = runBinary ({ in.getFullPathName(), out.getFullPathName() }, scratch.file ("home"),
                                    scratch.get(), false, RVEQ_RENDER_PATH, [&] (int processId) {
                                        // Once the partial file exists the render is under way.
                                        for (int wait = 0; wait < 20000 && ! sent; ++wait)
                                        {
                                            if (scratch.listNames().joinIntoString (" ").contains ("rveq-partial"))
                                                sent = kill (processId, signal) == 0;
                                            else
                                                std::this_thread::sleep_for (std::chrono::milliseconds (1));
                                        }
                                    });

        ASSERT_TRUE (sent) << "the render never started writing";
        EXPECT_EQ (run.exitCode, 130) << run.err;
        EXPECT_NE (run.err.find ("was not written"), std::string::npos) << run.err;
        EXPECT_EQ (out.loadFileAsString(), previousContent);
        EXPECT_FALSE (scratch.listNames().joinIntoString (" ").contains ("rveq-partial"))
            << scratch.listNames().joinIntoString (" ");
    }
}
