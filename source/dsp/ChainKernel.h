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
// no coefficient is stored or glided twice.
//
// Every lane performs exactly the scalar operations of the plain per-sample
// code in the same order (no fused multiply-add), so the results are
// bit-identical to it. Written with the compiler's generic vector types: a
// function compiled for AVX2 that inlines these templates gets four-lane
// registers, the default build two-lane SSE2 ones.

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

namespace chain_kernel
{
/** Everything one run over part of a block reads and updates. The engine fills
    it from its members and takes the results back. */
struct Job
{
    const float* const* input;
    float* const* output;
    int start, end; // samples [start, end) of the block
    int numChannels;

    int numSections;           // active sections, packed in chain order: 1 to 8
    double coefficients[8][5]; // per packed section, in use: b0, b1, b2, a1, a2
    double targets[8][5];
    bool gliding[8];
    double state[2][8][2]; // per channel and packed section: z1, z2

    // The smoothed gains and where they are heading, as the engine keeps them.
    float inputGain, inputGainTarget;
    float outputGain, outputGainTarget;
    float polarity, polarityTarget;
    float mix, mixTarget;

    float inputPeak; // running peaks, updated in place
    float channelOutputPeak[2];
};

/** One step of the 1 % glide towards the target, snapping within 1e-5, or when a step no longer moves. */
template <typename Value>
RVEQ_ALWAYS_INLINE Value glideStep (Value now, Value target) noexcept
{
    const auto next = now + (target - now) * Value (0.01);
    return (std::abs (target - next) < Value (1.0e-5) || next == now) ? target : next;
}

RVEQ_ALWAYS_INLINE float glideTowards (float now, float target) noexcept
{
    return target == now ? now : glideStep (now, target);
}

RVEQ_ALWAYS_INLINE float mixTowards (float mix, float target) noexcept
{
    constexpr auto step = 1.0f / 256.0f;
    if (target > mix)
        return std::min (mix + step, target);
    if (target < mix)
        return std::max (mix - step, target);
    return mix;
}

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

/** The chain for a given register width, channel count and number of sections per lane. */
template <int width, int numChannels, int steps, bool glide, bool gainsMove>
struct Chain
{
    using V = typename Vector<width>::type;
    using M = typename Vector<width>::mask;

    static constexpr int skew = 2;
    static constexpr int lag = (width - 1) * skew; // steps until the last lane sees the first sample
    static constexpr auto numSteps = (std::size_t) steps;
    static constexpr auto chains = (std::size_t) numChannels;
    static constexpr auto slots = (std::size_t) skew;

    // Snapping can only happen within this many steps of a check, so the checks run once per stretch.
    static constexpr int stretch = 16;

    V b[numSteps][5];
    V target[numSteps][5];
    M glidingLanes[numSteps];
    bool anyGliding[numSteps];
    M padding[numSteps]; // lanes whose group has run out of sections: they pass x through
    bool padded[numSteps];
    V z1[chains][numSteps], z2[chains][numSteps];
    V carried[chains][slots] {}; // what each lane made one and two steps ago

    // The gains as seen where samples enter and where they leave: each side
    // moves once per sample it handles, so both end the run equally far on.
    float inputGain, polarity, outputGain, mix;
    double inputFactor, outputFactor;

    static RVEQ_ALWAYS_INLINE int sectionOf (int lane, int step) noexcept { return lane * steps + step; }

    RVEQ_ALWAYS_INLINE void load (const Job& job) noexcept
    {
        constexpr double identity[5] { 1.0, 0.0, 0.0, 0.0, 0.0 };

        for (std::size_t s = 0; s < numSteps; ++s)
        {
            padded[s] = false;
            anyGliding[s] = false;

            for (int lane = 0; lane < width; ++lane)
            {
                const auto p = sectionOf (lane, (int) s);
                const auto real = p < job.numSections;
                const auto* now = real ? job.coefficients[p] : identity;
                const auto* heading = real ? job.targets[p] : identity;

                for (std::size_t j = 0; j < 5; ++j)
                {
                    b[s][j][lane] = now[j];
                    target[s][j][lane] = heading[j];
                }

                const auto glides = real && job.gliding[p];
                glidingLanes[s][lane] = glides ? -1 : 0;
                anyGliding[s] = anyGliding[s] || glides;
                padding[s][lane] = real ? 0 : -1;
                padded[s] = padded[s] || ! real;

                for (std::size_t c = 0; c < (std::size_t) numChannels; ++c)
                {
                    z1[c][s][lane] = real ? job.state[c][p][0] : 0.0;
                    z2[c][s][lane] = real ? job.state[c][p][1] : 0.0;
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
            for (int lane = 0; lane < width; ++lane)
            {
                const auto p = sectionOf (lane, (int) s);
                if (p >= job.numSections)
                    continue;

                for (std::size_t j = 0; j < 5; ++j)
                    job.coefficients[p][j] = b[s][j][lane];

                for (std::size_t c = 0; c < (std::size_t) numChannels; ++c)
                {
                    job.state[c][p][0] = z1[c][s][lane];
                    job.state[c][p][1] = z2[c][s][lane];
                }
            }
        }

        job.inputGain = inputGain;
        job.polarity = polarity;
        job.outputGain = outputGain;
        job.mix = mix;
    }

    /** Lane 0 takes the fresh sample, every later lane what the lane before it made `skew` steps ago. */
    static RVEQ_ALWAYS_INLINE V arrange (double fresh, V earlier) noexcept
    {
        V x;
        if constexpr (width == 2)
            x = __builtin_shuffle (earlier, earlier, M { 0, 0 });
        else
            x = __builtin_shuffle (earlier, earlier, M { 0, 0, 1, 2 });

        x[0] = fresh;
        return x;
    }

    /** True when no gliding coefficient can reach its snap distance within `length`
        steps, so the snap test can be left out: far enough away, or already there. */
    RVEQ_ALWAYS_INLINE bool cannotSnapWithin (int length) const noexcept
    {
        // 0.99^length with a margin for rounding, which moves a step by far less
        // than 1e-12 of the coefficient.
        const auto shrink = std::pow (0.99, length) * 0.999;
        const V threshold = V {} + (1.0e-5 + length * 1.0e-12);

        for (std::size_t s = 0; s < numSteps; ++s)
        {
            if (! anyGliding[s])
                continue;

            for (std::size_t j = 0; j < 5; ++j)
            {
                const auto gap = target[s][j] - b[s][j];
                const auto magnitude = gap < 0.0 ? -gap : gap;
                const auto size = b[s][j] < 0.0 ? -b[s][j] : b[s][j];
                const M safe = (magnitude == 0.0) | ((magnitude * shrink > threshold * (1.0 + size)) & (size < 1.0e6));

                for (int lane = 0; lane < width; ++lane)
                    if (glidingLanes[s][lane] != 0 && safe[lane] == 0)
                        return false;
            }
        }

        return true;
    }

    /** One glide step for every gliding coefficient of the lanes that move. */
    template <bool snapTest, bool edge>
    RVEQ_ALWAYS_INLINE void glideCoefficients (M moving) noexcept
    {
        for (std::size_t s = 0; s < numSteps; ++s)
        {
            if (! anyGliding[s])
                continue;

            const auto lanes = edge ? (glidingLanes[s] & moving) : glidingLanes[s];

            for (std::size_t j = 0; j < 5; ++j)
            {
                const auto now = b[s][j];
                auto next = now + (target[s][j] - now) * 0.01;

                if constexpr (snapTest)
                {
                    const auto gap = target[s][j] - next;
                    const auto distance = gap < 0.0 ? -gap : gap;
                    next = ((distance < 1.0e-5) | (next == now)) ? target[s][j] : next;
                }

                b[s][j] = lanes ? next : now;
            }
        }
    }

    /** One step of every section of one channel; where `moving` is clear, the delay values stay. */
    template <bool edge>
    RVEQ_ALWAYS_INLINE V runSections (std::size_t c, V x, M moving) noexcept
    {
        for (std::size_t s = 0; s < numSteps; ++s)
        {
            auto y = b[s][0] * x + z1[c][s];
            const auto nextZ1 = b[s][1] * x - b[s][3] * y + z2[c][s];
            const auto nextZ2 = b[s][2] * x - b[s][4] * y;

            if constexpr (edge)
            {
                z1[c][s] = moving ? nextZ1 : z1[c][s];
                z2[c][s] = moving ? nextZ2 : z2[c][s];
            }
            else
            {
                z1[c][s] = nextZ1;
                z2[c][s] = nextZ2;
            }

            if (padded[s])
                y = padding[s] ? x : y;

            x = y;
        }

        return x;
    }

    template <bool edge, bool snapTest>
    RVEQ_ALWAYS_INLINE void step (Job& job, int t, int length) noexcept
    {
        M moving {};

        if constexpr (edge)
            for (int lane = 0; lane < width; ++lane)
                moving[lane] = t - lane * skew >= 0 && t - lane * skew < length ? -1 : 0;

        if constexpr (glide)
            glideCoefficients<snapTest, edge> (moving);

        const auto fresh = ! edge || t < length;

        if constexpr (gainsMove)
        {
            if (fresh)
            {
                inputGain = glideTowards (inputGain, job.inputGainTarget);
                polarity = glideTowards (polarity, job.polarityTarget);
                inputFactor = (double) (polarity * inputGain);
            }
        }

        const auto done = t - lag;
        const auto emits = ! edge || (done >= 0 && done < length);

        if constexpr (gainsMove)
        {
            if (emits)
            {
                outputGain = glideTowards (outputGain, job.outputGainTarget);
                mix = mixTowards (mix, job.mixTarget);
                outputFactor = (double) outputGain;
            }
        }

        for (std::size_t c = 0; c < (std::size_t) numChannels; ++c)
        {
            double x = 0.0;

            if (fresh)
            {
                const auto raw = job.input[c][job.start + t];
                job.inputPeak = std::max (job.inputPeak, std::abs (raw));
                x = raw * inputFactor;
            }

            auto& slot = carried[c][t % skew];
            const auto y = runSections<edge> (c, arrange (x, slot), moving);
            slot = y;

            if (! emits)
                continue;

            const auto index = job.start + done;
            auto wide = y[width - 1] * outputFactor;

            if (mix < 1.0f)
            {
                // In place, the raw sample is still there: nothing writes it before this.
                const auto raw = job.input[c][index];
                wide = mix <= 0.0f ? (double) raw : (wide - raw) * (double) mix + raw;
            }

            const auto written = (float) wide;
            job.output[c][index] = written;
            job.channelOutputPeak[c] = std::max (job.channelOutputPeak[c], std::abs (written));
        }
    }

    template <bool edge>
    RVEQ_ALWAYS_INLINE void run (Job& job, int from, int to, int length) noexcept
    {
        if constexpr (glide)
        {
            for (int t = from; t < to;)
            {
                const auto end = std::min (to, t + stretch);

                if (cannotSnapWithin (end - t))
                    for (; t < end; ++t)
                        step<edge, false> (job, t, length);
                else
                    for (; t < end; ++t)
                        step<edge, true> (job, t, length);
            }
        }
        else
        {
            for (int t = from; t < to; ++t)
                step<edge, false> (job, t, length);
        }
    }

    RVEQ_ALWAYS_INLINE void process (Job& job) noexcept
    {
        load (job);
        const auto length = job.end - job.start;
        const auto fill = std::min (lag, length);

        run<true> (job, 0, fill, length);
        run<false> (job, fill, length, length);
        run<true> (job, std::max (fill, length), length + lag, length);

        store (job);
    }
};

template <int width, int numChannels, int steps, bool glide, bool gainsMove>
RVEQ_ALWAYS_INLINE void runWith (Job& job) noexcept
{
    Chain<width, numChannels, steps, glide, gainsMove> chain;
    chain.process (job);
}

template <int width, int numChannels, int steps>
RVEQ_ALWAYS_INLINE void runWithSteps (Job& job, bool glide, bool gainsMove) noexcept
{
    if (glide)
    {
        if (gainsMove)
            runWith<width, numChannels, steps, true, true> (job);
        else
            runWith<width, numChannels, steps, true, false> (job);
    }
    else
    {
        if (gainsMove)
            runWith<width, numChannels, steps, false, true> (job);
        else
            runWith<width, numChannels, steps, false, false> (job);
    }
}

template <int width, int numChannels>
RVEQ_ALWAYS_INLINE void runWithChannels (Job& job, bool glide, bool gainsMove) noexcept
{
    const auto steps = (job.numSections + width - 1) / width;

    if (steps <= 1)
        runWithSteps<width, numChannels, 1> (job, glide, gainsMove);
    else if (steps == 2)
        runWithSteps<width, numChannels, 2> (job, glide, gainsMove);
    else if constexpr (width == 2)
    {
        if (steps == 3)
            runWithSteps<width, numChannels, 3> (job, glide, gainsMove);
        else
            runWithSteps<width, numChannels, 4> (job, glide, gainsMove);
    }
}

/** Runs a job with registers of the given width. The instruction set of the
    calling function decides the code. */
template <int width>
RVEQ_ALWAYS_INLINE void run (Job& job) noexcept
{
    auto glide = false;
    for (int p = 0; p < job.numSections; ++p)
        glide = glide || job.gliding[p];

    const auto gainsMove = job.inputGain != job.inputGainTarget || job.outputGain != job.outputGainTarget
                           || job.polarity != job.polarityTarget || job.mix != job.mixTarget;

    if (job.numChannels == 2)
        runWithChannels<width, 2> (job, glide, gainsMove);
    else
        runWithChannels<width, 1> (job, glide, gainsMove);
}
#endif
} // namespace chain_kernel
