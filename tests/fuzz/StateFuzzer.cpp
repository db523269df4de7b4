// libFuzzer's entry points for the saved-state fuzzer: scripts/fuzz-state builds and runs it.
#include "StateFuzzCheck.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
juce::ScopedJuceInitialiser_GUI* framework = nullptr;
state_fuzzing::StateChecker* checker = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The processor's parameter tree runs a framework timer, which needs the
    // message manager. Both live until the process ends and are never taken
    // down: libFuzzer leaves through exit(), after the framework's own statics
    // may already be gone.
    framework = new juce::ScopedJuceInitialiser_GUI();
    checker = new state_fuzzing::StateChecker();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto problem = checker->check (data, size);

    if (problem.isNotEmpty())
    {
        std::fprintf (stderr, "State fuzzer: %s\n", problem.toRawUTF8());
        std::abort();
    }

    return 0;
}
