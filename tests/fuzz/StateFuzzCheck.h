#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace state_fuzzing
{
/** Runs arbitrary bytes through a processor the way a host restores a session:
    setStateInformation, getStateInformation, then a block of audio. Returns a
    description of the first broken promise, or an empty string when all hold:
    - parameters change only when the bytes are a blob whose document has the
      processor's root type;
    - every parameter is finite and inside its range, after the restore and after the block;
    - the block's output is finite;
    - the state saved after the restore restores, in another instance, to the same values.
    Crashes and memory errors are the sanitizers' to report. */
juce::String checkStateBlob (const void* data, std::size_t size);
} // namespace state_fuzzing
