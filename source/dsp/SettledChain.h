#pragma once

// The engine's settled filter chain on vector registers. Internal to dsp/.
//
// One register holds lanes of double precision: the channels of one section
// and, when the register is wider than the channel count, the same channels of
// a later section working on an earlier sample (a group). Group g runs the
// sections g*S to g*S + S - 1 and lags the group before it by two samples, so
// the groups in one register never wait for each other, and a step does not
// wait for the whole step before it. Every lane performs exactly the scalar
// operations in the scalar order (no fused multiply-add), so the results are
// bit-identical to the plain per-sample code.
//
// Written with the compiler's generic vector types, so one source serves every
// instruction set: a function compiled for AVX that inlines these templates
// gets four-lane registers, the default build two-lane SSE2 ones.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define RVEQ_VECTOR_CHAIN 1
#define RVEQ_ALWAYS_INLINE inline __attribute__ ((always_inline))
#else
#define RVEQ_VECTOR_CHAIN 0
#endif

namespace settled_chain
{
/** What one settled run needs: the packed active sections and the block. */
struct Job
{
    const float* const* input;
    float* const* output;
    int start, end;            // samples [start, end) of the block
    int numSections;           // active sections, packed in chain order: 1 to 8
    double coefficients[8][5]; // per packed section: b0, b1, b2, a1, a2
    double state[2][8][2];     // per channel and packed section: z1, z2
    double inputFactor, outputFactor;
    bool bypassed;   // the output is the raw input, while the chain keeps running
    float inputPeak; // running peaks, updated in place
    float channelOutputPeak[2];
};

#if RVEQ_VECTOR_CHAIN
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

template <int width, int numChannels, int steps>
struct Chain
{
    using V = typename Vector<width>::type;
    using M = typename Vector<width>::mask;

    static constexpr int groups = width / numChannels;
    static constexpr int skew = 2;
    static constexpr int lag = (groups - 1) * skew; // steps until the last group sees the first sample

    static constexpr auto numSteps = (std::size_t) steps;

    V b0[numSteps], b1[numSteps], b2[numSteps], a1[numSteps], a2[numSteps], z1[numSteps], z2[numSteps];
    M padding[numSteps]; // lanes whose group has run out of sections: they pass x through
    bool padded[numSteps];
    V carried[skew] {}; // what each group produced one and two steps ago

    static RVEQ_ALWAYS_INLINE int sectionOf (int lane, int step) noexcept
    {
        return (lane / numChannels) * steps + step;
    }

    RVEQ_ALWAYS_INLINE void load (const Job& job) noexcept
    {
        for (int s = 0; s < steps; ++s)
        {
            padded[s] = false;

            for (int lane = 0; lane < width; ++lane)
            {
                const auto p = sectionOf (lane, s);
                const auto channel = lane % numChannels;
                const auto real = p < job.numSections;
                const double identity[5] { 1.0, 0.0, 0.0, 0.0, 0.0 };
                const auto* c = real ? job.coefficients[p] : identity;
                b0[s][lane] = c[0];
                b1[s][lane] = c[1];
                b2[s][lane] = c[2];
                a1[s][lane] = c[3];
                a2[s][lane] = c[4];
                z1[s][lane] = real ? job.state[channel][p][0] : 0.0;
                z2[s][lane] = real ? job.state[channel][p][1] : 0.0;
                padding[s][lane] = real ? 0 : -1;
                padded[s] = padded[s] || ! real;
            }
        }
    }

    RVEQ_ALWAYS_INLINE void store (Job& job) const noexcept
    {
        for (int s = 0; s < steps; ++s)
        {
            for (int lane = 0; lane < width; ++lane)
            {
                const auto p = sectionOf (lane, s);
                if (p < job.numSections)
                {
                    job.state[lane % numChannels][p][0] = z1[s][lane];
                    job.state[lane % numChannels][p][1] = z2[s][lane];
                }
            }
        }
    }

    /** Group 0 takes the fresh samples, every later group what the group before it made two steps ago. */
    static RVEQ_ALWAYS_INLINE V arrange (V fresh, V earlier) noexcept
    {
        if constexpr (groups == 1)
        {
            return fresh;
        }
        else if constexpr (width == 2)
        {
            return __builtin_shuffle (fresh, earlier, M { 0, 2 });
        }
        else if constexpr (numChannels == 2)
        {
            return __builtin_shuffle (fresh, earlier, M { 0, 1, 4, 5 });
        }
        else
        {
            return __builtin_shuffle (fresh, earlier, M { 0, 4, 5, 6 });
        }
    }

    /** One step of every section; where `moving` is clear, the delay values stay as they were. */
    template <bool everyLaneMoves>
    RVEQ_ALWAYS_INLINE V run (V x, M moving) noexcept
    {
        for (int s = 0; s < steps; ++s)
        {
            auto y = b0[s] * x + z1[s];
            const auto nextZ1 = b1[s] * x - a1[s] * y + z2[s];
            const auto nextZ2 = b2[s] * x - a2[s] * y;

            if constexpr (everyLaneMoves)
            {
                z1[s] = nextZ1;
                z2[s] = nextZ2;
            }
            else
            {
                z1[s] = moving ? nextZ1 : z1[s];
                z2[s] = moving ? nextZ2 : z2[s];
            }

            if (padded[s])
                y = padding[s] ? x : y;

            x = y;
        }

        return x;
    }

    template <bool edge>
    RVEQ_ALWAYS_INLINE void step (Job& job, int t, int length) noexcept
    {
        V fresh {};

        if (! edge || t < length)
        {
            for (int c = 0; c < numChannels; ++c)
            {
                const auto raw = job.input[c][job.start + t];
                job.inputPeak = std::max (job.inputPeak, std::abs (raw));
                fresh[c] = raw * job.inputFactor;
            }
        }

        auto& slot = carried[t % skew];
        M moving {};

        if constexpr (edge)
        {
            for (int lane = 0; lane < width; ++lane)
            {
                const auto sample = t - (lane / numChannels) * skew;
                moving[lane] = sample >= 0 && sample < length ? -1 : 0;
            }
        }

        const auto y = run<! edge> (arrange (fresh, slot), moving);
        slot = y;

        const auto done = t - lag;
        if (edge && (done < 0 || done >= length))
            return;

        for (int c = 0; c < numChannels; ++c)
        {
            const auto index = job.start + done;
            // In place, the raw sample is still there: nothing writes it before this.
            const auto written =
                job.bypassed ? job.input[c][index] : (float) (y[(groups - 1) * numChannels + c] * job.outputFactor);
            job.output[c][index] = written;
            job.channelOutputPeak[c] = std::max (job.channelOutputPeak[c], std::abs (written));
        }
    }

    RVEQ_ALWAYS_INLINE void process (Job& job) noexcept
    {
        load (job);
        const auto length = job.end - job.start;
        int t = 0;

        for (; t < std::min (lag, length); ++t)
            step<true> (job, t, length);

        for (; t < length; ++t)
            step<false> (job, t, length);

        for (; t < length + lag; ++t)
            step<true> (job, t, length);

        store (job);
    }
};

template <int width, int numChannels, int steps>
RVEQ_ALWAYS_INLINE void runChainWithSteps (Job& job) noexcept
{
    Chain<width, numChannels, steps> chain;
    chain.process (job);
}

/** Runs a settled job with registers of the given width, for one or two channels.
    The instruction set of the calling function decides the code. */
template <int width, int numChannels>
RVEQ_ALWAYS_INLINE void runChain (Job& job) noexcept
{
    constexpr auto groups = width / numChannels;
    constexpr auto mostSteps = (8 + groups - 1) / groups;
    const auto steps = (job.numSections + groups - 1) / groups;

    if (steps <= 1)
        runChainWithSteps<width, numChannels, 1> (job);
    else if (steps == 2)
        runChainWithSteps<width, numChannels, 2> (job);
    else if constexpr (mostSteps > 2)
    {
        if (steps == 3)
            runChainWithSteps<width, numChannels, 3> (job);
        else if (steps == 4)
            runChainWithSteps<width, numChannels, 4> (job);
        else if constexpr (mostSteps > 4)
        {
            if (steps == 5)
                runChainWithSteps<width, numChannels, 5> (job);
            else if (steps == 6)
                runChainWithSteps<width, numChannels, 6> (job);
            else if (steps == 7)
                runChainWithSteps<width, numChannels, 7> (job);
            else
                runChainWithSteps<width, numChannels, 8> (job);
        }
    }
}
#endif
} // namespace settled_chain
