#pragma once

// The engine's filter chain on vector registers, for every block in which no
// section is fading: settled, or with coefficients, gains, polarity or the
// bypass crossfade still moving. Internal to dsp/.
//
// This header holds what the engine hands the chain (`Job`), the steps the
// per-sample code and the chain share, and the entry points, one per
// instruction set and mode, each compiled in a file of its own for that
// instruction set (ChainKernelSse2.cpp, ...). The chain itself is in
// ChainKernelVector.h; the registers it runs on are in Portability.h.

#include "EngineConstants.h"
#include "EqEngine.h"
#include "EqSnapshot.h"
#include "Portability.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace chain_kernel
{
inline constexpr int maxSections = EqSnapshot::numSections;
inline constexpr std::size_t numCoefficients = EqSnapshot::numCoefficients;
inline constexpr int maxChannels = EqEngine::maxChannels;

/** Everything one run over part of a block reads and updates. The engine fills
    it from its members and takes the results back. */
struct Job
{
    const float* const* input;
    float* const* output;
    int start, end; // samples [start, end) of the block
    int numChannels;

    // The engine's own arrays, by section index, read at the start and written at the end.
    using Coefficients = std::array<std::array<double, numCoefficients>, maxSections>;
    using State = std::array<std::array<std::array<double, 2>, maxSections>, maxChannels>;
    Coefficients* coefficients; // in use: b0, b1, b2, a1, a2
    const Coefficients* targets;
    State* state; // per channel and section: z1, z2

    int numSections;           // active sections, 1 to maxSections
    int sections[maxSections]; // their indices, in chain order
    bool gliding[maxSections]; // by packed position

    // By section index: the sections each channel runs; the others pass its samples through.
    std::uint32_t channelMask[maxChannels];
    bool midSide; // two channels that run as mid and side between the gains

    // The smoothed gains and where they are heading, as the engine keeps them.
    float inputGain, inputGainTarget;
    float outputGain, outputGainTarget;
    float polarity, polarityTarget;
    float mix, mixTarget;

    float inputPeak; // running peaks, updated in place
    float channelOutputPeak[maxChannels];
};

// The steps below are compiled into files built for different instruction sets. Internal
// linkage keeps an out-of-line copy made for AVX2 from serving another file, and they use no
// std::min, std::max or std::abs, whose shared out-of-line copies an unoptimised build would
// make in every file.
namespace
{
template <typename Value>
RVEQ_ALWAYS_INLINE Value larger (Value a, Value b) noexcept
{
    return a < b ? b : a; // as std::max
}

template <typename Value>
RVEQ_ALWAYS_INLINE Value smaller (Value a, Value b) noexcept
{
    return b < a ? b : a; // as std::min
}

/** |x| wherever it is compared or kept as a peak: the sign of a zero and of a NaN never shows. */
template <typename Value>
RVEQ_ALWAYS_INLINE Value magnitudeOf (Value x) noexcept
{
    return x < Value (0) ? -x : x;
}

/** One step of the glide towards the target, snapping once within the snap
    distance of it. Gains glide in float, coefficients in double.

    Above a magnitude of 2 a float's spacing makes the step for a gap smaller than
    the snap distance round away to nothing, so the glide would stall just short of
    its target for ever (a gain above +6 dB). A step that no longer moves the value
    therefore snaps as well. */
template <typename Value>
RVEQ_ALWAYS_INLINE Value glideStep (Value now, Value target) noexcept
{
    const auto next = now + (target - now) * Value (EngineConstants::glideFraction);
    return (magnitudeOf (target - next) < Value (EngineConstants::snapDistance) || next == now) ? target : next;
}

RVEQ_ALWAYS_INLINE float glideTowards (float now, float target) noexcept
{
    return target == now ? now : glideStep (now, target);
}

RVEQ_ALWAYS_INLINE float mixTowards (float mix, float target) noexcept
{
    constexpr auto step = EngineConstants::bypassFadeStep;
    if (target > mix)
        return smaller (mix + step, target);
    if (target < mix)
        return larger (mix - step, target);
    return mix;
}

/** What one section makes of one sample, and its delay values after it. */
template <typename Value>
struct SectionStep
{
    Value y, z1, z2;
};

/** One section of the chain on one sample, in transposed direct form II. The per-sample code
    runs it on doubles and the vector chain on registers of them, so every path performs the
    same operations in the same order. The coefficients come one by one: callers keep them in
    whatever layout lets their compiler hold them best. */
template <typename Value, typename Coefficient>
RVEQ_ALWAYS_INLINE SectionStep<Value> stepSection (Value x, const Coefficient& b0, const Coefficient& b1,
                                                   const Coefficient& b2, const Coefficient& a1, const Coefficient& a2,
                                                   Value z1, Value z2) noexcept
{
    const Value y = b0 * x + z1;
    return { y, b1 * x - a1 * y + z2, b2 * x - a2 * y };
}

/** Left and right to mid and side, in place, in double. */
RVEQ_ALWAYS_INLINE void encodeMidSide (double& first, double& second) noexcept
{
    const auto mid = (first + second) * 0.5;
    const auto side = (first - second) * 0.5;
    first = mid;
    second = side;
}

/** Mid and side back to left and right, in place. */
RVEQ_ALWAYS_INLINE void decodeMidSide (double& first, double& second) noexcept
{
    const auto left = first + second;
    const auto right = first - second;
    first = left;
    second = right;
}
} // namespace

#if RVEQ_VECTOR_CHAIN
// The chain on each instruction set, plain and with mid and side. The caller checks that the
// processor has the instruction set. Mid and side have functions of their own: the compiler's
// register allocation works per function, and with both in one the plain chains lost a sixth
// of their speed on AVX2.
void runOnSse2 (Job& job) noexcept;
void runMidSideOnSse2 (Job& job) noexcept;
void runOnAvx2 (Job& job) noexcept;
void runMidSideOnAvx2 (Job& job) noexcept;
// The AVX2 code with AVX-512VL's 32 registers: a gliding chain keeps more values live than 16
// hold, and the spilled ones lengthen each glide step's dependency chain.
void runOnAvx512 (Job& job) noexcept;
void runMidSideOnAvx512 (Job& job) noexcept;
#endif
} // namespace chain_kernel
