#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <ostream>

namespace Render
{
/** Where the tool writes, and what it knows of its surroundings. */
struct ToolContext
{
    std::ostream& out; // the summary and listings
    std::ostream& err; // messages, warnings and the progress bar
    bool errIsTerminal = false;
    const std::atomic<bool>* cancelRequested = nullptr; // set by a signal handler; stops a render cleanly
};

/** Exit codes of rveq-render. */
enum ExitCode
{
    exitSuccess = 0,
    exitFailure = 1,    // unusable input, or a file that cannot be written
    exitUsage = 2,      // a malformed command line
    exitCancelled = 130 // interrupted; OUT untouched
};

/** Runs rveq-render with the arguments that follow the program name, and returns its exit code. */
int runRenderTool (const juce::StringArray& arguments, ToolContext& context);
} // namespace Render
