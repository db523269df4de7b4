#include "RenderTestHelpers.h"

#include "look/RVEQPalette.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace render_testing;

// rveq-snapshot, the built binary, writes PNG files that decode to the size asked for, at its
// scale, and hold the window's own colours.
TEST (SnapshotTool, WritesPngsOfTheRequestedSize)
{
    struct Case
    {
        juce::StringArray arguments;
        const char* file;
        int width, height;
    };

    const Case cases[] {
        { { "--only", "editor", "--editor-size", "1000x475", "--channels", "mono" }, "editor-1000x475-mono.png", 1000, 475 },
        { { "--only", "editor", "--editor-size", "800x380", "--channels", "stereo", "--scale", "1.5" },
          "editor-800x380-stereo.png", 1200, 570 },
        { { "--only", "display", "--width", "300", "--height", "120", "--scale", "2" }, "display.png", 600, 240 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        ScratchFolder scratch;
        auto arguments = c.arguments;
        arguments.addArray ({ "--out", scratch.file ("out").getFullPathName(), "--ticks", "2" });

        const auto run = runBinary (arguments, scratch.file ("home"), scratch.get(), false, RVEQ_SNAPSHOT_PATH);
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const auto file = scratch.file ("out").getChildFile (c.file);
        juce::PNGImageFormat png;
        auto stream = file.createInputStream();
        ASSERT_NE (stream, nullptr) << "no " << c.file;
        ASSERT_TRUE (png.canUnderstand (*stream));
        stream->setPosition (0);
        const auto image = png.decodeImage (*stream);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);

        // Drawn, not blank: a corner shows the window's dark ground, the middle something else.
        const auto corner = image.getPixelAt (2, 2);
        EXPECT_LT (std::max ({ corner.getRed(), corner.getGreen(), corner.getBlue() }), 60);
        EXPECT_NE (image.getPixelAt (c.width / 2, c.height / 2), corner);
    }
}
