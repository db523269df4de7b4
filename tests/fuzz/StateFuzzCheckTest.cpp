#include "StateFuzzCheck.h"
#include "StateSeeds.h"

#include <gtest/gtest.h>

// The fuzzer's promises on its own seed corpus and on every input it has ever
// failed on, so that the ordinary test run keeps them without a fuzzing build.
TEST (StateFuzzing, SeedsKeepEveryPromise)
{
    const auto seeds = state_fuzzing::makeStateSeeds();
    ASSERT_GT (seeds.size(), 20u);
    state_fuzzing::StateChecker checker;

    for (const auto& seed : seeds)
        EXPECT_EQ (checker.check (seed.blob.getData(), seed.blob.getSize()), juce::String()) << seed.name;
}

TEST (StateFuzzing, PastFailuresStayFixed)
{
    const juce::File folder (RVEQ_FUZZ_REGRESSIONS);
    ASSERT_TRUE (folder.isDirectory()) << folder.getFullPathName();
    state_fuzzing::StateChecker checker;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
    {
        if (file.getFileName() == "README.md")
            continue;

        juce::MemoryBlock blob;
        ASSERT_TRUE (file.loadFileAsData (blob));
        EXPECT_EQ (checker.check (blob.getData(), blob.getSize()), juce::String()) << file.getFileName();
    }
}
