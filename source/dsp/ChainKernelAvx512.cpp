// The four-lane AVX2 chain again, compiled for AVX-512VL's 32 registers: only this file gets those flags.
#include "ChainKernelVector.h"

#if RVEQ_VECTOR_CHAIN
void chain_kernel::runOnAvx512 (Job& job) noexcept
{
    run<4, false> (job);
}

void chain_kernel::runMidSideOnAvx512 (Job& job) noexcept
{
    run<4, true> (job);
}
#endif
