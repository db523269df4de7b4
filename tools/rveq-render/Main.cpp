// rveq-render: runs RV-EQ's processor over audio files from the command line.
// Everything but the process's own surroundings lives in the rveq_render library.

#include "RenderTool.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace
{
std::atomic<bool> cancelRequested { false };

// Only sets a flag: the render stops after its block and removes its partial file.
void requestCancel (int)
{
    cancelRequested = true;
}
} // namespace

int main (int argc, char** argv)
{
    struct sigaction action
    {
    };
    action.sa_handler = requestCancel;
    sigemptyset (&action.sa_mask);
    // A closed terminal or a dropped connection ends the render as Ctrl-C does, without leaving
    // the partial file behind.
    for (const auto signal : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
        sigaction (signal, &action, nullptr);

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const juce::ScopedJuceInitialiser_GUI juce;
    Render::ToolContext context { std::cout, std::cerr, isatty (STDERR_FILENO) != 0, &cancelRequested };
    return Render::runRenderTool (arguments, context);
}
