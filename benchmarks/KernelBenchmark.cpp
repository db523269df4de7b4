// The engine alone, on every instruction-set path, settled and with six sections' coefficients
// moving at every block, left and right or as mid and side with the sections placed on mid, side
// and both: plain C++ with no framework, so that every compiler that builds dsp/
// builds it too, and their times can be set side by side. Run build/benchmarks/rveq_kernel_benchmarks.

#include "dsp/EngineTestHelpers.h"
#include "dsp/EqEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using namespace engine_testing;
using Set = EqEngine::InstructionSet;

constexpr int blockSize = 512;

void kernel (benchmark::State& state, Set set, bool automated, bool placed = false)
{
    EqEngine engine;
    if (! engine.useInstructionSet (set))
    {
        state.SkipWithError ("this machine or compiler has no such path");
        return;
    }

    std::mt19937 random (3);
    auto base = everySectionOn (random);
    if (placed)
        base = placedOnMidSideAndBoth (base);

    // A cycle of snapshots; automated, the six bands' first coefficients move a little each block.
    std::vector<EqSnapshot> snapshots;
    for (int block = 0; block < (automated ? 64 : 1); ++block)
    {
        auto snapshot = base;
        for (size_t k = EqSnapshot::firstBand; k < (size_t) EqSnapshot::numSections; ++k)
            snapshot.coefficients[k][0] *= 1.0 + 0.001 * std::sin (0.3 * block + (double) k);
        snapshots.push_back (sealed (snapshot));
    }

    std::vector<float> left (blockSize), right (blockSize);
    std::uniform_real_distribution<float> sample (-0.25f, 0.25f);
    for (int i = 0; i < blockSize; ++i)
    {
        left[(size_t) i] = sample (random);
        right[(size_t) i] = 0.5f * left[(size_t) i];
    }
    float* channels[] { left.data(), right.data() };

    std::size_t next = 0;
    auto runBlock = [&] {
        engine.applySnapshot (snapshots[next]);
        next = (next + 1) % snapshots.size();
        engine.process (channels, channels, 2, blockSize);
    };

    for (int i = 0; i < 100; ++i) // past the first glides
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::ClobberMemory();
    }

    state.counters["per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK_CAPTURE (kernel, settled_scalar, Set::scalar, false);
BENCHMARK_CAPTURE (kernel, settled_sse2, Set::sse2, false);
BENCHMARK_CAPTURE (kernel, settled_avx2, Set::avx2, false);
BENCHMARK_CAPTURE (kernel, settled_avx512, Set::avx512, false);
BENCHMARK_CAPTURE (kernel, automated_scalar, Set::scalar, true);
BENCHMARK_CAPTURE (kernel, automated_sse2, Set::sse2, true);
BENCHMARK_CAPTURE (kernel, automated_avx2, Set::avx2, true);
BENCHMARK_CAPTURE (kernel, automated_avx512, Set::avx512, true);
BENCHMARK_CAPTURE (kernel, placed_settled_sse2, Set::sse2, false, true);
BENCHMARK_CAPTURE (kernel, placed_settled_avx2, Set::avx2, false, true);
BENCHMARK_CAPTURE (kernel, placed_settled_avx512, Set::avx512, false, true);
BENCHMARK_CAPTURE (kernel, placed_automated_sse2, Set::sse2, true, true);
BENCHMARK_CAPTURE (kernel, placed_automated_avx2, Set::avx2, true, true);
BENCHMARK_CAPTURE (kernel, placed_automated_avx512, Set::avx512, true, true);

BENCHMARK_MAIN();
