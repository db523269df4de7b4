#pragma once

#include "CommandLine.h"

namespace Snapshot
{
/** Renders what the options ask for into PNG files in the output folder, printing each file's
    path. Returns the exit code: 0, 1 if a folder or file cannot be made, 2 for an unknown
    parameter. The editor keeps its window size in a settings file in a temporary folder of the
    run's own. */
int runSnapshotTool (const Options& options);
} // namespace Snapshot
