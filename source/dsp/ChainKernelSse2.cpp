// The chain on two-lane SSE2 registers, which every x86-64 processor has: no extra flags.
#include "ChainKernelVector.h"

#if RVEQ_VECTOR_CHAIN
void chain_kernel::runOnSse2 (Job& job) noexcept
{
    run<2, false> (job);
}

void chain_kernel::runMidSideOnSse2 (Job& job) noexcept
{
    run<2, true> (job);
}
#endif
