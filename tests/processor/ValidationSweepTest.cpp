#include "ProcessorTestHelpers.h"

#include "support/ValidationSweep.h"

#include <gtest/gtest.h>

// The validator's sweep on the processor itself, with nothing allowed: no
// allocation, free, lock or wait in any block after prepare, at every rate,
// block size and layout. tests/integration/ runs it on the built bundles too.
TEST (ValidationSweep, ProcessorAllocatesLocksAndWaitsForNothing)
{
    RVEQAudioProcessor processor;
    validation::Sweep sweep (processor, "processor", {}, true);
    ASSERT_EQ (sweep.parameters().size(), (size_t) ParameterTable::numControls);
    sweep.runAll();
}
