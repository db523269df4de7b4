// The chain on four-lane AVX2 registers: only this file gets AVX2's compiler flags.
#include "ChainKernelVector.h"

#if RVEQ_VECTOR_CHAIN
void chain_kernel::runOnAvx2 (Job& job) noexcept
{
    run<4, false> (job);
}

void chain_kernel::runMidSideOnAvx2 (Job& job) noexcept
{
    run<4, true> (job);
}
#endif
