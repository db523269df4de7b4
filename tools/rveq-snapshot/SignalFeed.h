#pragma once

#include "CommandLine.h"
#include "processor/PluginProcessor.h"

#include <vector>

namespace Snapshot
{
/** Applies the --set values and prepares the processor as a host does, with one or two channels. */
bool prepareProcessor (RVEQAudioProcessor& processor, const Options& options, int numChannels);

/** The host's audio and the timers, interleaved as they run: a tick's worth of blocks, then
    the ticks, which are called directly because no message loop runs here. */
void runAudioAndTicks (RVEQAudioProcessor& processor, const Options& options, int numChannels,
                       const std::vector<juce::Timer*>& timers);
} // namespace Snapshot
