// rveq-snapshot: renders the whole editor, the display alone and a sheet of the
// look-and-feel's controls into PNG files without a screen, after feeding a test signal
// through the processor.
//
//   rveq-snapshot [--out DIR] [--width W] [--height H] [--scale S] [--rate HZ]
//                 [--signal pink|silence|sine[:HZ]] [--level DBFS] [--ticks N]
//                 [--set ID=VALUE ...] [--only editor|display|controls] [--area X,Y,W,H]
//                 [--editor-size WxH ...] [--channels mono|stereo|both] [--preset NAME]
//
// Parameter values are plain (unnormalised), snapped to the parameter's range; a factory
// preset named by --preset is loaded before them. --area
// renders only that part of each component (in its own pixels), for a closer look with --scale.
// The editor is drawn at 800 x 380, 1600 x 760 and 2400 x 1140 unless --editor-size is given,
// for a mono and a stereo instance; its files are named editor-WxH-mono.png and so on.
//
// The editor keeps its window size in a settings file; the tool gives it one in a temporary
// folder of its own, so that the user's file is never read or written.
//
// Everything but main lives in the files beside it: CommandLine (options and usage), SignalFeed
// (the test signal through the processor), ControlSheet, ImageFiles and SnapshotTool (what is
// drawn, and into which files).

#include "CommandLine.h"
#include "SnapshotTool.h"

#include <iostream>

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    const auto options = Snapshot::parseCommandLine (args);
    if (! options.has_value())
    {
        std::cerr << Snapshot::usageText();
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    return Snapshot::runSnapshotTool (*options);
}
