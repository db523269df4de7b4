#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace state_fuzzing
{
/** One starting point for the fuzzer, named for what it is. */
struct StateSeed
{
    juce::String name;
    juce::MemoryBlock blob;
};

/** Real blobs saved by the processor, and the damaged and foreign shapes a host
    can hand back: children missing or extra, values that are not numbers, other
    roots, and blobs cut short or with a lying header. */
std::vector<StateSeed> makeStateSeeds();
} // namespace state_fuzzing
