#pragma once

// The engine's filter chain on vector registers, for every block in which no
// section is fading: settled, or with coefficients, gains, polarity or the
// bypass crossfade still moving. Internal to dsp/.
//
// Layout: one register holds one section per lane, each lane a group of
// consecutive sections of the chain. Group g runs the packed sections g*S to
// g*S + S - 1 and lags the group before it by `skew` samples, taking what that
// group made `skew` steps earlier; so the lanes of one register never wait for
// each other, and a step does not wait for the whole step before it. Each
// channel is its own chain of registers sharing the coefficient registers, so
// no coefficient is stored or glided twice; a section placed on one channel
// only passes the other channel's samples through, and mid and side are made
// where samples enter and undone where they leave.
//
// Every lane performs exactly the scalar operations of the plain per-sample
// code in the same order (no fused multiply-add), so the results are
// bit-identical to it. Written with the generic vector types GCC and clang share:
// a function compiled for AVX2 that inlines these templates gets four-lane
// registers, the default build two-lane SSE2 ones. The one builtin they spell
// differently, the lane shuffle, is picked below; other compilers take the
// plain path.

#include "EngineConstants.h"
#include "EqEngine.h"
#include "EqSnapshot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

// GCC's vector extensions, which clang (defining __GNUC__ too) also implements.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define RVEQ_VECTOR_CHAIN 1
#define RVEQ_ALWAYS_INLINE inline __attribute__ ((always_inline))
#define RVEQ_LAMBDA_INLINE __attribute__ ((always_inline))
#else
#define RVEQ_VECTOR_CHAIN 0
#define RVEQ_ALWAYS_INLINE inline
#endif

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
    return (std::abs (target - next) < Value (EngineConstants::snapDistance) || next == now) ? target : next;
}

RVEQ_ALWAYS_INLINE float glideTowards (float now, float target) noexcept
{
    return target == now ? now : glideStep (now, target);
}

RVEQ_ALWAYS_INLINE float mixTowards (float mix, float target) noexcept
{
    constexpr auto step = EngineConstants::bypassFadeStep;
    if (target > mix)
        return std::min (mix + step, target);
    if (target < mix)
        return std::max (mix - step, target);
    return mix;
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

#if RVEQ_VECTOR_CHAIN
typedef float Floats __attribute__ ((vector_size (16)));
typedef std::int32_t FloatBits __attribute__ ((vector_size (16)));
typedef double Doubles __attribute__ ((vector_size (32)));

/** The larger of a running peak and a magnitude; a NaN magnitude leaves the peak alone, as std::max does. */
RVEQ_ALWAYS_INLINE Floats peakOf (Floats peak, Floats samples) noexcept
{
    const auto magnitude = (Floats) ((FloatBits) samples & 0x7fffffff);
    return peak < magnitude ? magnitude : peak;
}

RVEQ_ALWAYS_INLINE float largest (Floats peaks, float peak) noexcept
{
    for (int lane = 0; lane < 4; ++lane)
        peak = std::max (peak, peaks[lane]);
    return peak;
}

/** out = in times factor, in double, and the peak of |in|, four samples at a time. */
RVEQ_ALWAYS_INLINE void widen (const float* in, double* out, int count, double factor, float& peak) noexcept
{
    Floats peaks {};
    auto i = 0;

    for (; i + 4 <= count; i += 4)
    {
        Floats samples;
        __builtin_memcpy (&samples, in + i, sizeof (samples));
        peaks = peakOf (peaks, samples);
        const auto wide = __builtin_convertvector(samples, Doubles) * factor;
        __builtin_memcpy (out + i, &wide, sizeof (wide));
    }

    peak = largest (peaks, peak);

    for (; i < count; ++i)
    {
        peak = std::max (peak, std::abs (in[i]));
        out[i] = in[i] * factor;
    }
}

/** out = in times factor, rounded to float, and the peak of |out|, four samples at a time. */
RVEQ_ALWAYS_INLINE void narrow (const double* in, float* out, int count, double factor, float& peak) noexcept
{
    Floats peaks {};
    auto i = 0;

    for (; i + 4 <= count; i += 4)
    {
        Doubles wide;
        __builtin_memcpy (&wide, in + i, sizeof (wide));
        const auto samples = __builtin_convertvector(wide * factor, Floats);
        peaks = peakOf (peaks, samples);
        __builtin_memcpy (out + i, &samples, sizeof (samples));
    }

    peak = largest (peaks, peak);

    for (; i < count; ++i)
    {
        const auto written = (float) (in[i] * factor);
        out[i] = written;
        peak = std::max (peak, std::abs (written));
    }
}

/** A stretch of left and right to mid and side, and back: the plain code's operations. */
RVEQ_ALWAYS_INLINE void encodeMidSide (double* first, double* second, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        encodeMidSide (first[i], second[i]);
}

RVEQ_ALWAYS_INLINE void decodeMidSide (double* first, double* second, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        decodeMidSide (first[i], second[i]);
}

template <int width>
struct Vector;

template <>
struct Vector<2>
{
    typedef double type __attribute__ ((vector_size (16)));
    typedef std::int64_t mask __attribute__ ((vector_size (16)));
};

template <>
struct Vector<4>
{
    typedef double type __attribute__ ((vector_size (32)));
    typedef std::int64_t mask __attribute__ ((vector_size (32)));
};

/** Calls f (0), f (1) ... f (count - 1) with compile-time indices, so that arrays
    indexed by them can live in registers. */
template <std::size_t count, typename Function, std::size_t... index>
RVEQ_ALWAYS_INLINE void unrolledImpl (Function&& f, std::index_sequence<index...>) noexcept
{
    (f (std::integral_constant<std::size_t, index> {}), ...);
}

template <std::size_t count, typename Function>
RVEQ_ALWAYS_INLINE void unrolled (Function&& f) noexcept
{
    unrolledImpl<count> (f, std::make_index_sequence<count> {});
}

/** The chain for a given register width, channel count and number of sections per lane; with
    midSide, two channels run as mid and side. The plain left and right chain has no trace of
    mid and side: even an untaken branch to it cost the two-lane code a tenth of its speed. */
template <int width, int numChannels, int steps, bool glide, bool gainsMove, bool midSide>
struct Chain
{
    using V = typename Vector<width>::type;
    using M = typename Vector<width>::mask;

    static constexpr int skew = 2;                 // a lane takes what the lane before it made two steps ago
    static constexpr int lag = (width - 1) * skew; // steps until the last lane sees the first sample
    static constexpr auto numSteps = (std::size_t) steps;
    static constexpr auto chains = (std::size_t) numChannels;

    // Samples go in and out in stretches of this many steps. Whether a
    // coefficient may reach its snap distance is decided once per stretch,
    // register by register, and the snap test is left out where none can.
    static constexpr int stretch = 64;
    static constexpr auto stretchSize = (std::size_t) stretch;

    V b[numSteps][numCoefficients]; // in use, at the end of the last stretch
    V target[numSteps][numCoefficients];
    M glidingLanes[numSteps];
    bool anyGliding[numSteps];
    bool guarded[numSteps]; // a lane that does not glide would move if it were glided: mask it
    // Per channel, lanes that pass x through: their group has run out of sections, or the
    // section is placed on the other channel only.
    M padding[chains][numSteps];
    bool padded[numSteps]; // whether any channel's lane at this step passes through
    V z1[chains][numSteps], z2[chains][numSteps];
    V previous[chains] {}, beforePrevious[chains] {}; // what each lane made one and two steps ago

    // The gains as seen where samples enter and where they leave: each side
    // moves once per sample it handles, so both end the run equally far on.
    float inputGain, polarity, outputGain, mix;
    double inputFactor, outputFactor;

    static RVEQ_ALWAYS_INLINE int sectionOf (int lane, int step) noexcept { return lane * steps + step; }

    static constexpr double infinity = __builtin_inf();

    static RVEQ_ALWAYS_INLINE V magnitude (V v) noexcept { return (V) ((M) v & 0x7fffffffffffffffLL); }

    /** Which lanes hold samples of the block at step t: the edges of a run are partly empty. */
    static RVEQ_ALWAYS_INLINE M lanesInUse (int t, int length) noexcept
    {
        M behind {};
        for (int lane = 0; lane < width; ++lane)
            behind[lane] = lane * skew;

        // Lane g works on sample t - g * skew.
        const auto sample = (M {} + t) - behind;
        return (sample >= 0) & (sample < length);
    }

    RVEQ_ALWAYS_INLINE void load (const Job& job) noexcept
    {
        for (std::size_t s = 0; s < numSteps; ++s)
        {
            anyGliding[s] = false;
            guarded[s] = false;
            padded[s] = false;

            for (int lane = 0; lane < width; ++lane)
            {
                const auto p = sectionOf (lane, (int) s);
                const auto real = p < job.numSections;
                const auto k = real ? (std::size_t) job.sections[p] : 0;
                const auto* now = real ? (*job.coefficients)[k].data() : EngineConstants::passThrough.data();
                const auto glides = real && job.gliding[p];

                for (std::size_t j = 0; j < numCoefficients; ++j)
                    b[s][j][lane] = now[j];

                if constexpr (glide)
                {
                    const auto* heading = real ? (*job.targets)[k].data() : EngineConstants::passThrough.data();

                    for (std::size_t j = 0; j < numCoefficients; ++j)
                    {
                        target[s][j][lane] = heading[j];

                        // A glide step leaves a coefficient that equals its target alone.
                        guarded[s] = guarded[s] || (! glides && now[j] != heading[j]);
                    }
                }

                glidingLanes[s][lane] = glides ? -1 : 0;
                anyGliding[s] = anyGliding[s] || glides;

                for (std::size_t c = 0; c < chains; ++c)
                {
                    const auto runs = real && (job.channelMask[c] >> k & 1u) != 0;
                    padding[c][s][lane] = runs ? 0 : -1;
                    padded[s] = padded[s] || ! runs;
                    z1[c][s][lane] = runs ? (*job.state)[c][k][0] : 0.0;
                    z2[c][s][lane] = runs ? (*job.state)[c][k][1] : 0.0;
                }
            }
        }

        inputGain = job.inputGain;
        polarity = job.polarity;
        outputGain = job.outputGain;
        mix = job.mix;
        inputFactor = (double) (polarity * inputGain);
        outputFactor = (double) outputGain;
    }

    RVEQ_ALWAYS_INLINE void store (Job& job) const noexcept
    {
        for (std::size_t s = 0; s < numSteps; ++s)
        {
            // One NaN or infinite input sample would otherwise stay in the delay
            // values for good: a section and channel with either one not finite
            // starts the next block from silence.
            M finite[chains];
            for (std::size_t c = 0; c < chains; ++c)
                finite[c] = (magnitude (z1[c][s]) < infinity) & (magnitude (z2[c][s]) < infinity);

            for (int lane = 0; lane < width; ++lane)
            {
                const auto p = sectionOf (lane, (int) s);
                if (p >= job.numSections)
                    continue;

                const auto k = (std::size_t) job.sections[p];

                if (glide)
                    for (std::size_t j = 0; j < numCoefficients; ++j)
                        (*job.coefficients)[k][j] = b[s][j][lane];

                // A channel that passes a section through keeps its delay values cleared.
                for (std::size_t c = 0; c < chains; ++c)
                {
                    const auto keep = finite[c][lane] != 0 && padding[c][s][lane] == 0;
                    (*job.state)[c][k][0] = keep ? z1[c][s][lane] : 0.0;
                    (*job.state)[c][k][1] = keep ? z2[c][s][lane] : 0.0;
                }
            }
        }

        job.inputGain = inputGain;
        job.polarity = polarity;
        job.outputGain = outputGain;
        job.mix = mix;
    }

    /** For each register of coefficients: whether one of its gliding lanes may
        reach its snap distance within `length` steps (at most a stretch),
        so that the snap test is needed. Far enough away, or already there, it is
        not. True when any register needs it. */
    RVEQ_ALWAYS_INLINE bool findSnaps (int length, bool (&mayArrive)[numSteps][numCoefficients]) const noexcept
    {
        auto any = false;
        // The share of a gap left after length steps, with a margin for rounding,
        // which moves a step by far less than 1e-12 of the coefficient.
        static constexpr auto shrink = [] {
            std::array<double, stretch + 1> factors {};
            auto power = 1.0;
            for (auto& factor : factors)
            {
                factor = 0.999 * power;
                power *= 1.0 - EngineConstants::glideFraction;
            }
            return factors;
        }();
        const auto factor = shrink[(std::size_t) length];
        const auto margin = length * 1.0e-12;

        for (std::size_t s = 0; s < numSteps; ++s)
        {
            for (std::size_t j = 0; j < numCoefficients; ++j)
            {
                mayArrive[s][j] = false;

                if (! anyGliding[s])
                    continue;

                const auto gap = magnitude (target[s][j] - b[s][j]);
                const auto size = magnitude (b[s][j]);
                const M safe =
                    (gap == 0.0)
                    | ((gap * factor > EngineConstants::snapDistance + margin * (1.0 + size)) & (size < 1.0e6));
                const M unsafe = glidingLanes[s] & ~safe;

                for (int lane = 0; lane < width; ++lane)
                    mayArrive[s][j] = mayArrive[s][j] || unsafe[lane] != 0;

                any = any || mayArrive[s][j];
            }
        }

        return any;
    }

    /** Lane 0 takes the fresh sample, every later lane what the lane before it made two steps ago. */
    static RVEQ_ALWAYS_INLINE V arrange (double fresh, V earlier) noexcept
    {
        V x;
#if defined(__clang__)
        if constexpr (width == 2)
            x = __builtin_shufflevector (earlier, earlier, 0, 0);
        else
            x = __builtin_shufflevector (earlier, earlier, 0, 0, 1, 2);
#else
        if constexpr (width == 2)
            x = __builtin_shuffle (earlier, earlier, M { 0, 0 });
        else
            x = __builtin_shuffle (earlier, earlier, M { 0, 0, 1, 2 });
#endif

        x[0] = fresh;
        return x;
    }

    /** Steps [from, to) of the stretch that starts at base: each glides the
        coefficients one step, then runs every section of every channel. */
    template <bool edge, bool testSnaps>
    RVEQ_ALWAYS_INLINE void runSteps (int from, int to, int base, int length, const double (*fresh)[stretchSize],
                                      double (*made)[stretchSize],
                                      const bool (&mayArrive)[numSteps][numCoefficients]) noexcept
    {
        V state1[chains][numSteps], state2[chains][numSteps], last[chains], beforeLast[chains];
        V now[glide ? numSteps : 1][numCoefficients];

        unrolled<chains> ([&] (auto c) RVEQ_LAMBDA_INLINE {
            unrolled<numSteps> ([&] (auto s) RVEQ_LAMBDA_INLINE {
                state1[c][s] = z1[c][s];
                state2[c][s] = z2[c][s];
            });

            last[c] = previous[c];
            beforeLast[c] = beforePrevious[c];
        });

        if constexpr (glide)
            unrolled<numSteps> ([&] (auto s) RVEQ_LAMBDA_INLINE {
                unrolled<numCoefficients> ([&] (auto j) RVEQ_LAMBDA_INLINE { now[s][j] = b[s][j]; });
            });

        for (int t = from; t < to; ++t)
        {
            const auto index = (std::size_t) (t - base);
            M inUse {};
            if constexpr (edge)
                inUse = lanesInUse (t, length);

            if constexpr (glide)
            {
                unrolled<numSteps> ([&] (auto s) RVEQ_LAMBDA_INLINE {
                    if (! anyGliding[s])
                        return;

                    const auto masked = edge || guarded[s];
                    const auto lanes = glidingLanes[s] & inUse;

                    unrolled<numCoefficients> ([&] (auto j) RVEQ_LAMBDA_INLINE {
                        const auto current = now[s][j];
                        auto next = current + (target[s][j] - current) * EngineConstants::glideFraction;

                        if (testSnaps && mayArrive[s][j])
                        {
                            const auto near = magnitude (target[s][j] - next) < EngineConstants::snapDistance;
                            next = (near | (next == current)) ? target[s][j] : next;
                        }

                        if (masked)
                            next = (edge ? lanes : glidingLanes[s]) ? next : current;

                        now[s][j] = next;
                    });
                });
            }

            unrolled<chains> ([&] (auto c) RVEQ_LAMBDA_INLINE {
                auto x = arrange (edge && t >= length ? 0.0 : fresh[c][index], beforeLast[c]);

                unrolled<numSteps> ([&] (auto s) RVEQ_LAMBDA_INLINE {
                    const auto* co = glide ? now[glide ? s : 0] : b[s];
                    auto y = co[0] * x + state1[c][s];
                    const auto nextZ1 = co[1] * x - co[3] * y + state2[c][s];
                    const auto nextZ2 = co[2] * x - co[4] * y;

                    if constexpr (edge)
                    {
                        state1[c][s] = inUse ? nextZ1 : state1[c][s];
                        state2[c][s] = inUse ? nextZ2 : state2[c][s];
                    }
                    else
                    {
                        state1[c][s] = nextZ1;
                        state2[c][s] = nextZ2;
                    }

                    if (padded[s])
                        y = padding[c][s] ? x : y;

                    x = y;
                });

                beforeLast[c] = last[c];
                last[c] = x;
                made[c][index] = x[width - 1];
            });
        }

        unrolled<chains> ([&] (auto c) RVEQ_LAMBDA_INLINE {
            unrolled<numSteps> ([&] (auto s) RVEQ_LAMBDA_INLINE {
                z1[c][s] = state1[c][s];
                z2[c][s] = state2[c][s];
            });

            previous[c] = last[c];
            beforePrevious[c] = beforeLast[c];
        });

        if constexpr (glide)
            unrolled<numSteps> ([&] (auto s) RVEQ_LAMBDA_INLINE {
                unrolled<numCoefficients> ([&] (auto j) RVEQ_LAMBDA_INLINE { b[s][j] = now[s][j]; });
            });
    }

    /** Steps [from, to), edges and middle apart; the snap test only where a coefficient may snap. */
    RVEQ_ALWAYS_INLINE void runStretch (int from, int to, int length, const double (*fresh)[stretchSize],
                                        double (*made)[stretchSize]) noexcept
    {
        const auto middleStart = std::max (from, std::min (lag, to));
        const auto middleEnd = std::max (middleStart, std::min (to, length));

        bool mayArrive[numSteps][numCoefficients];
        for (auto& row : mayArrive)
            for (auto& flag : row)
                flag = true;

        runSteps<true, glide> (from, middleStart, from, length, fresh, made, mayArrive);

        if (glide && middleStart < middleEnd && findSnaps (middleEnd - middleStart, mayArrive))
            runSteps<false, true> (middleStart, middleEnd, from, length, fresh, made, mayArrive);
        else
            runSteps<false, false> (middleStart, middleEnd, from, length, fresh, made, mayArrive);

        for (auto& row : mayArrive)
            for (auto& flag : row)
                flag = true;

        runSteps<true, glide> (middleEnd, to, from, length, fresh, made, mayArrive);
    }

    /** The fresh samples [from, to) times the input factor, and the input peak. */
    RVEQ_ALWAYS_INLINE void takeInput (Job& job, int from, int to, double (*fresh)[stretchSize]) noexcept
    {
        if constexpr (gainsMove)
        {
            for (int i = from; i < to; ++i)
            {
                inputGain = glideTowards (inputGain, job.inputGainTarget);
                polarity = glideTowards (polarity, job.polarityTarget);
                inputFactor = (double) (polarity * inputGain);

                for (std::size_t c = 0; c < chains; ++c)
                {
                    const auto raw = job.input[c][job.start + i];
                    job.inputPeak = std::max (job.inputPeak, std::abs (raw));
                    fresh[c][(std::size_t) (i - from)] = raw * inputFactor;
                }
            }
        }
        else
        {
            for (std::size_t c = 0; c < chains; ++c)
                widen (job.input[c] + job.start + from, fresh[c], to - from, inputFactor, job.inputPeak);
        }
    }

    /** The results of steps [from, to) that are finished samples, written out with the output gain. */
    RVEQ_ALWAYS_INLINE void giveOutput (Job& job, int from, int to, int length,
                                        const double (*made)[stretchSize]) noexcept
    {
        const auto first = std::max (from, lag);
        const auto last = std::min (to, length + lag);

        if (first >= last)
            return;

        for (std::size_t c = 0; c < chains; ++c)
        {
            const auto* results = made[c] + (first - from);
            auto* out = job.output[c] + job.start + first - lag;

            if (! gainsMove && mix >= 1.0f)
            {
                narrow (results, out, last - first, outputFactor, job.channelOutputPeak[c]);
                continue;
            }

            // The gains gliding or the bypass crossfading: sample by sample.
            auto outputNow = outputGain;
            auto mixNow = mix;

            for (int i = 0; i < last - first; ++i)
            {
                if constexpr (gainsMove)
                {
                    outputNow = glideTowards (outputNow, job.outputGainTarget);
                    mixNow = mixTowards (mixNow, job.mixTarget);
                }

                auto wide = results[i] * (double) outputNow;

                if (mixNow < 1.0f)
                {
                    // In place, the raw sample is still there: nothing writes it before this.
                    const auto raw = job.input[c][job.start + first - lag + i];
                    wide = mixNow <= 0.0f ? (double) raw : (wide - raw) * (double) mixNow + raw;
                }

                const auto written = (float) wide;
                out[i] = written;
                job.channelOutputPeak[c] = std::max (job.channelOutputPeak[c], std::abs (written));
            }

            if (c + 1 == chains)
            {
                outputGain = outputNow;
                mix = mixNow;
                outputFactor = (double) outputGain;
            }
        }
    }

    RVEQ_ALWAYS_INLINE void process (Job& job) noexcept
    {
        double fresh[chains][stretchSize];
        double made[chains][stretchSize];

        load (job);
        const auto length = job.end - job.start;

        for (int base = 0; base < length + lag; base += stretch)
        {
            const auto to = std::min (base + stretch, length + lag);

            if (base < length)
            {
                takeInput (job, base, std::min (to, length), fresh);
                if constexpr (midSide)
                    encodeMidSide (fresh[0], fresh[1], std::min (to, length) - base);
            }

            runStretch (base, to, length, fresh, made);

            if constexpr (midSide)
                decodeMidSide (made[0], made[1], to - base);

            giveOutput (job, base, to, length, made);
        }

        store (job);
    }
};

template <int width, int numChannels, int steps, bool glide, bool gainsMove, bool midSide>
RVEQ_ALWAYS_INLINE void runWith (Job& job) noexcept
{
    Chain<width, numChannels, steps, glide, gainsMove, midSide> chain;
    chain.process (job);
}

template <int width, int numChannels, int steps, bool midSide>
RVEQ_ALWAYS_INLINE void runWithSteps (Job& job, bool glide, bool gainsMove) noexcept
{
    if (glide)
    {
        if (gainsMove)
            runWith<width, numChannels, steps, true, true, midSide> (job);
        else
            runWith<width, numChannels, steps, true, false, midSide> (job);
    }
    else
    {
        if (gainsMove)
            runWith<width, numChannels, steps, false, true, midSide> (job);
        else
            runWith<width, numChannels, steps, false, false, midSide> (job);
    }
}

template <int width, int numChannels, bool midSide>
RVEQ_ALWAYS_INLINE void runWithChannels (Job& job, bool glide, bool gainsMove) noexcept
{
    const auto steps = (job.numSections + width - 1) / width;

    if (steps <= 1)
        runWithSteps<width, numChannels, 1, midSide> (job, glide, gainsMove);
    else if (steps == 2)
        runWithSteps<width, numChannels, 2, midSide> (job, glide, gainsMove);
    else if constexpr (width == 2)
    {
        if (steps == 3)
            runWithSteps<width, numChannels, 3, midSide> (job, glide, gainsMove);
        else
            runWithSteps<width, numChannels, 4, midSide> (job, glide, gainsMove);
    }
}

/** Runs a job with registers of the given width, with mid and side or without. The instruction
    set of the calling function decides the code. Callers keep the two apart in functions of their
    own: the compiler's register allocation works per function, and with the mid and side chains
    in the same one the plain chains lost a sixth of their speed on AVX2. */
template <int width, bool midSide>
RVEQ_ALWAYS_INLINE void run (Job& job) noexcept
{
    auto glide = false;
    for (int p = 0; p < job.numSections; ++p)
        glide = glide || job.gliding[p];

    const auto gainsMove = job.inputGain != job.inputGainTarget || job.outputGain != job.outputGainTarget
                           || job.polarity != job.polarityTarget || job.mix != job.mixTarget;

    if constexpr (midSide)
        runWithChannels<width, 2, true> (job, glide, gainsMove);
    else if (job.numChannels == 1)
        runWithChannels<width, 1, false> (job, glide, gainsMove);
    else
        runWithChannels<width, 2, false> (job, glide, gainsMove);
}
#endif
} // namespace chain_kernel
