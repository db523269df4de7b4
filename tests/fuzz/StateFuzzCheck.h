#pragma once

#include "processor/PluginProcessor.h"

#include <cstddef>
#include <vector>

namespace state_fuzzing
{
/** Runs arbitrary bytes through a processor the way a host restores a session:
    setStateInformation, getStateInformation, then a block of audio. Returns a
    description of the first broken promise, or an empty string when all hold:
    - parameters change only when the bytes are a blob of the framework's binary form whose
      document's first element is of the processor's root type, as a plain scan of the text
      finds it, independent of the parser under test;
    - every parameter is finite and inside its range, after the restore and after the block;
    - the block's output is finite;
    - the state saved after the restore restores, in another instance, to the same values.
    Crashes and memory errors are the sanitizers' to report.
    The two processors it uses are made once and put back to the same settings before
    every blob, which costs far less than constructing them for each of a million inputs. */
class StateChecker
{
public:
    StateChecker();

    /** Empty when every promise holds, else what broke. */
    juce::String check (const void* data, std::size_t size);

private:
    void reset (RVEQAudioProcessor& processor);

    RVEQAudioProcessor processor, other;
    juce::ValueTree startingState;
    std::vector<float> startingValues;
};
} // namespace state_fuzzing
