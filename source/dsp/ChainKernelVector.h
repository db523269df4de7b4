#pragma once

// The chain itself, for the files that compile it for one instruction set each (see
// ChainKernel.h). Every name here has internal linkage, so each file keeps its own.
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
// bit-identical to it. The registers are Portability.h's: two lanes with SSE2,
// four where the file is compiled for AVX2.

#include "ChainKernel.h"

#include <limits>
#include <utility>

#if RVEQ_VECTOR_CHAIN
namespace chain_kernel
{
namespace
{
using portability::Doubles;
using portability::Mask;

/** out = in times factor, in double, and the peak of |in|, four samples at a time. */
RVEQ_ALWAYS_INLINE void widen (const float* in, double* out, int count, double factor, float& peak) noexcept
{
    portability::Peaks peaks;
    auto i = 0;

    for (; i + 4 <= count; i += 4)
        portability::widenFour (in + i, out + i, factor, peaks);

    peak = peaks.largest (peak);

    for (; i < count; ++i)
    {
        peak = larger (peak, magnitudeOf (in[i]));
        out[i] = in[i] * factor;
    }
}

/** out = in times factor, rounded to float, and the peak of |out|, four samples at a time. */
RVEQ_ALWAYS_INLINE void narrow (const double* in, float* out, int count, double factor, float& peak) noexcept
{
    portability::Peaks peaks;
    auto i = 0;

    for (; i + 4 <= count; i += 4)
        portability::narrowFour (in + i, out + i, factor, peaks);

    peak = peaks.largest (peak);

    for (; i < count; ++i)
    {
        const auto written = (float) (in[i] * factor);
        out[i] = written;
        peak = larger (peak, magnitudeOf (written));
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
    midSide, two channels run as mid and side, and with padded, some lane passes a channel's
    samples through. A chain without either has no trace of it: even an untaken branch to it in
    the per-sample loop cost the two-lane code a tenth of its speed (a fifth under clang). */
template <int width, int numChannels, int steps, bool glide, bool padded, bool midSide>
struct Chain
{
    using V = Doubles<width>;
    using M = Mask<width>;

    static constexpr auto numLanes = (std::size_t) width;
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
    bool paddedStep[numSteps]; // whether any channel's lane at this step passes through
    V z1[chains][numSteps], z2[chains][numSteps];
    V previous[chains] {}, beforePrevious[chains] {}; // what each lane made one and two steps ago

    // The gains as seen where samples enter and where they leave: each side
    // moves once per sample it handles, so both end the run equally far on.
    float inputGain, polarity, outputGain, mix;
    double inputFactor, outputFactor;
    bool gainsMove; // or the bypass crossfades: where samples enter and leave, one at a time

    static RVEQ_ALWAYS_INLINE int sectionOf (int lane, int step) noexcept { return lane * steps + step; }

    static constexpr double infinity = std::numeric_limits<double>::infinity();

    /** Which lanes hold samples of the block at step t: the edges of a run are partly empty. */
    static RVEQ_ALWAYS_INLINE M lanesInUse (int t, int length) noexcept
    {
        double behind[numLanes];
        for (std::size_t lane = 0; lane < numLanes; ++lane)
            behind[lane] = (double) lane * skew;

        // Lane g works on sample t - g * skew; whole numbers, exact in double.
        const auto sample = V ((double) t) - V::load (behind);
        return (sample >= 0.0) & (sample < (double) length);
    }

    RVEQ_ALWAYS_INLINE void load (const Job& job) noexcept
    {
        for (std::size_t s = 0; s < numSteps; ++s)
        {
            anyGliding[s] = false;
            guarded[s] = false;
            paddedStep[s] = false;

            // Lane by lane, then into registers.
            double nowLanes[numCoefficients][numLanes], targetLanes[numCoefficients][numLanes];
            double z1Lanes[chains][numLanes], z2Lanes[chains][numLanes];
            bool glidingLane[numLanes], paddingLane[chains][numLanes];

            for (std::size_t lane = 0; lane < numLanes; ++lane)
            {
                const auto p = sectionOf ((int) lane, (int) s);
                const auto real = p < job.numSections;
                const auto k = real ? (std::size_t) job.sections[p] : 0;
                const auto* now = real ? (*job.coefficients)[k].data() : EngineConstants::passThrough.data();
                const auto glides = real && job.gliding[p];

                for (std::size_t j = 0; j < numCoefficients; ++j)
                    nowLanes[j][lane] = now[j];

                if constexpr (glide)
                {
                    const auto* heading = real ? (*job.targets)[k].data() : EngineConstants::passThrough.data();

                    for (std::size_t j = 0; j < numCoefficients; ++j)
                    {
                        targetLanes[j][lane] = heading[j];

                        // A glide step leaves a coefficient that equals its target alone.
                        guarded[s] = guarded[s] || (! glides && now[j] != heading[j]);
                    }
                }

                glidingLane[lane] = glides;
                anyGliding[s] = anyGliding[s] || glides;

                for (std::size_t c = 0; c < chains; ++c)
                {
                    const auto runs = real && (job.channelMask[c] >> k & 1u) != 0;
                    paddingLane[c][lane] = ! runs;
                    paddedStep[s] = paddedStep[s] || ! runs;
                    z1Lanes[c][lane] = runs ? (*job.state)[c][k][0] : 0.0;
                    z2Lanes[c][lane] = runs ? (*job.state)[c][k][1] : 0.0;
                }
            }

            for (std::size_t j = 0; j < numCoefficients; ++j)
            {
                b[s][j] = V::load (nowLanes[j]);
                if constexpr (glide)
                    target[s][j] = V::load (targetLanes[j]);
            }

            glidingLanes[s] = M::fromLanes (glidingLane);

            for (std::size_t c = 0; c < chains; ++c)
            {
                padding[c][s] = M::fromLanes (paddingLane[c]);
                z1[c][s] = V::load (z1Lanes[c]);
                z2[c][s] = V::load (z2Lanes[c]);
            }
        }

        inputGain = job.inputGain;
        polarity = job.polarity;
        outputGain = job.outputGain;
        mix = job.mix;
        gainsMove = job.inputGain != job.inputGainTarget || job.outputGain != job.outputGainTarget
                    || job.polarity != job.polarityTarget || job.mix != job.mixTarget;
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
            double z1Lanes[chains][numLanes], z2Lanes[chains][numLanes], bLanes[numCoefficients][numLanes];
            for (std::size_t c = 0; c < chains; ++c)
            {
                finite[c] = (magnitude (z1[c][s]) < infinity) & (magnitude (z2[c][s]) < infinity);
                z1[c][s].store (z1Lanes[c]);
                z2[c][s].store (z2Lanes[c]);
            }

            for (std::size_t j = 0; j < numCoefficients; ++j)
                b[s][j].store (bLanes[j]);

            for (std::size_t lane = 0; lane < numLanes; ++lane)
            {
                const auto p = sectionOf ((int) lane, (int) s);
                if (p >= job.numSections)
                    continue;

                const auto k = (std::size_t) job.sections[p];

                if (glide)
                    for (std::size_t j = 0; j < numCoefficients; ++j)
                        (*job.coefficients)[k][j] = bLanes[j][lane];

                // A channel that passes a section through keeps its delay values cleared.
                for (std::size_t c = 0; c < chains; ++c)
                {
                    const auto keep = finite[c].lane ((int) lane) && ! padding[c][s].lane ((int) lane);
                    (*job.state)[c][k][0] = keep ? z1Lanes[c][lane] : 0.0;
                    (*job.state)[c][k][1] = keep ? z2Lanes[c][lane] : 0.0;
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
                mayArrive[s][j] = without (glidingLanes[s], safe).any();

                any = any || mayArrive[s][j];
            }
        }

        return any;
    }

    /** Lane 0 takes the fresh sample, every later lane what the lane before it made two steps ago. */
    static RVEQ_ALWAYS_INLINE V arrange (double fresh, V earlier) noexcept { return V::shiftIn (fresh, earlier); }

    /** Steps [from, to) of the stretch that starts at base: each glides the
        coefficients one step, then runs every section of every channel.

        Out of line, so that each loop has the registers to itself: inlined into the whole run,
        the compilers' choices of what to spill moved with unrelated code (GCC's settled AVX2
        chain lost a tenth of its speed), and the files took twice as long to compile. A call
        per stretch of 64 samples costs nothing measurable. */
    template <bool edge, bool testSnaps>
    RVEQ_NEVER_INLINE void runSteps (int from, int to, int base, int length, const double (*fresh)[stretchSize],
                                     double (*made)[stretchSize],
                                     const bool (&mayArrive)[numSteps][numCoefficients]) noexcept
    {
        // Gliding coefficients live in registers. With sixteen of them, the delay values then
        // stay in the chain's own arrays: both do not fit, and left to choose, clang kept some of
        // each and moved the rest to and fro at every branch of the glide, a third slower than
        // GCC, which makes this choice by itself. AVX-512's 32 hold both.
        // Settled, the delay values live in registers. Four-lane coefficients are then read
        // where they are used, as memory operands: held in registers too, they crowd the delay
        // values out of AVX2's sixteen, and clang then spills those, which lengthens every step.
        // For two lanes the local copies are faster under both compilers.
        constexpr auto statesInMemory = glide && portability::vectorRegisters < 32;
        V localState1[chains][numSteps], localState2[chains][numSteps], last[chains], beforeLast[chains];
        auto& state1 = statesInMemory ? z1 : localState1;
        auto& state2 = statesInMemory ? z2 : localState2;
        constexpr auto copied = glide || width == 2;
        V now[copied ? numSteps : 1][numCoefficients];

        unrolled<chains> ([&] (auto c) RVEQ_LAMBDA_INLINE {
            unrolled<numSteps> ([&] (auto s) RVEQ_LAMBDA_INLINE {
                state1[c][s] = z1[c][s];
                state2[c][s] = z2[c][s];
            });

            last[c] = previous[c];
            beforeLast[c] = beforePrevious[c];
        });

        if constexpr (copied)
            unrolled<numSteps> ([&] (auto s) RVEQ_LAMBDA_INLINE {
                unrolled<numCoefficients> ([&] (auto j) RVEQ_LAMBDA_INLINE { now[s][j] = b[s][j]; });
            });

        for (int t = from; t < to; ++t)
        {
            const auto index = (std::size_t) (t - base);
            M inUse;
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
                            next = select (near | (next == current), target[s][j], next);
                        }

                        if (masked)
                            next = select (edge ? lanes : glidingLanes[s], next, current);

                        now[s][j] = next;
                    });
                });
            }

            unrolled<chains> ([&] (auto c) RVEQ_LAMBDA_INLINE {
                auto x = arrange (edge && t >= length ? 0.0 : fresh[c][index], beforeLast[c]);

                unrolled<numSteps> ([&] (auto s) RVEQ_LAMBDA_INLINE {
                    const auto* co = copied ? now[copied ? s : 0] : b[s];
                    const auto next = stepSection (x, co[0], co[1], co[2], co[3], co[4], state1[c][s], state2[c][s]);
                    auto y = next.y;

                    if constexpr (edge)
                    {
                        state1[c][s] = select (inUse, next.z1, state1[c][s]);
                        state2[c][s] = select (inUse, next.z2, state2[c][s]);
                    }
                    else
                    {
                        state1[c][s] = next.z1;
                        state2[c][s] = next.z2;
                    }

                    portability::computeHere (state1[c][s]);
                    portability::computeHere (state2[c][s]);

                    if constexpr (padded)
                        if (paddedStep[s])
                            y = select (padding[c][s], x, y);

                    x = y;
                });

                beforeLast[c] = last[c];
                last[c] = x;
                made[c][index] = x.last();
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
        const auto middleStart = larger (from, smaller (lag, to));
        const auto middleEnd = larger (middleStart, smaller (to, length));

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
        if (gainsMove)
        {
            for (int i = from; i < to; ++i)
            {
                inputGain = glideTowards (inputGain, job.inputGainTarget);
                polarity = glideTowards (polarity, job.polarityTarget);
                inputFactor = (double) (polarity * inputGain);

                for (std::size_t c = 0; c < chains; ++c)
                {
                    const auto raw = job.input[c][job.start + i];
                    job.inputPeak = larger (job.inputPeak, magnitudeOf (raw));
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
        const auto first = larger (from, lag);
        const auto last = smaller (to, length + lag);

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
                if (gainsMove)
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
                job.channelOutputPeak[c] = larger (job.channelOutputPeak[c], magnitudeOf (written));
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
            const auto to = smaller (base + stretch, length + lag);

            if (base < length)
            {
                takeInput (job, base, smaller (to, length), fresh);
                if constexpr (midSide)
                    encodeMidSide (fresh[0], fresh[1], smaller (to, length) - base);
            }

            runStretch (base, to, length, fresh, made);

            if constexpr (midSide)
                decodeMidSide (made[0], made[1], to - base);

            giveOutput (job, base, to, length, made);
        }

        store (job);
    }
};

template <int width, int numChannels, int steps, bool glide, bool padded, bool midSide>
RVEQ_ALWAYS_INLINE void runWith (Job& job) noexcept
{
    Chain<width, numChannels, steps, glide, padded, midSide> chain;
    chain.process (job);
}

/** Whether some lane of a chain with this many steps passes a channel's samples through: its
    group has run out of sections, or a section is not placed on every channel. */
template <int width, int numChannels>
RVEQ_ALWAYS_INLINE bool anyPadding (const Job& job, int steps) noexcept
{
    if (job.numSections < width * steps)
        return true;

    for (int p = 0; p < job.numSections; ++p)
        for (int c = 0; c < numChannels; ++c)
            if ((job.channelMask[c] >> job.sections[p] & 1u) == 0)
                return true;

    return false;
}

template <int width, int numChannels, int steps, bool midSide>
RVEQ_ALWAYS_INLINE void runWithSteps (Job& job, bool glide) noexcept
{
    const auto padded = anyPadding<width, numChannels> (job, steps);

    if (glide)
    {
        if (padded)
            runWith<width, numChannels, steps, true, true, midSide> (job);
        else
            runWith<width, numChannels, steps, true, false, midSide> (job);
    }
    else
    {
        if (padded)
            runWith<width, numChannels, steps, false, true, midSide> (job);
        else
            runWith<width, numChannels, steps, false, false, midSide> (job);
    }
}

template <int width, int numChannels, bool midSide>
RVEQ_ALWAYS_INLINE void runWithChannels (Job& job, bool glide) noexcept
{
    const auto steps = (job.numSections + width - 1) / width;

    if (steps <= 1)
        runWithSteps<width, numChannels, 1, midSide> (job, glide);
    else if (steps == 2)
        runWithSteps<width, numChannels, 2, midSide> (job, glide);
    else if constexpr (width == 2)
    {
        if (steps == 3)
            runWithSteps<width, numChannels, 3, midSide> (job, glide);
        else
            runWithSteps<width, numChannels, 4, midSide> (job, glide);
    }
}

/** Runs a job with registers of the given width, with mid and side or without; the flags the
    including file is compiled with decide the instructions. Callers keep the two modes apart in
    functions of their own (see ChainKernel.h). */
template <int width, bool midSide>
RVEQ_ALWAYS_INLINE void run (Job& job) noexcept
{
    auto glide = false;
    for (int p = 0; p < job.numSections; ++p)
        glide = glide || job.gliding[p];

    if constexpr (midSide)
        runWithChannels<width, 2, true> (job, glide);
    else if (job.numChannels == 1)
        runWithChannels<width, 1, false> (job, glide);
    else
        runWithChannels<width, 2, false> (job, glide);
}
} // namespace
} // namespace chain_kernel
#endif
