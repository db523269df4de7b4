#include "EqEngine.h"

#include <algorithm>
#include <cmath>

#if defined(_MSC_VER) && ! defined(__clang__)
#include <intrin.h>
#endif

// SSE2 is part of every x86-64 processor, so this needs no run-time check.
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define RVEQ_ENGINE_SSE 1
#else
#define RVEQ_ENGINE_SSE 0
#endif

namespace
{
constexpr float glideRate = 0.01f;
constexpr float snapDistance = 1.0e-5f;
constexpr float coefficientTolerance = 1.0e-12f;
constexpr float fadeStep = 1.0f / 256.0f;
constexpr float minimumGain = 0.01f;
constexpr float maximumGain = 16.0f;

constexpr std::array<float, EqSnapshot::numCoefficients> identity { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };

/** One step of the 1 % glide, snapping once within reach of the target.

    Above a magnitude of 2 a float's spacing makes 1 % of a gap smaller than
    the snap distance round away to nothing, so the glide would stall just
    short of its target for ever (a gain above +6 dB, a large coefficient).
    A step that no longer moves the value therefore snaps as well. */
inline float glideStep (float now, float target) noexcept
{
    const auto next = now + (target - now) * glideRate;
    return (std::abs (target - next) < snapDistance || next == now) ? target : next;
}

inline float glideTowards (float now, float target) noexcept
{
    return target == now ? now : glideStep (now, target);
}

/** Index of the lowest set bit of a non-zero mask. */
inline int lowestBit (std::uint32_t mask) noexcept
{
#if defined(_MSC_VER) && ! defined(__clang__)
    unsigned long index = 0;
    _BitScanForward (&index, mask);
    return (int) index;
#else
    return __builtin_ctz (mask);
#endif
}
} // namespace

void EqEngine::reset() noexcept
{
    targets = {};
    targets.tag = EqSnapshot::validTag;
    targets.inputGain = 1.0f;
    targets.outputGain = 1.0f;

    for (auto& section : targets.coefficients)
        section = identity;

    state = {};
    inputPeak = 0.0f;
    outputPeak = 0.0f;
    channelOutputPeak = {};
    lastHash = 0;
    startPending = true;
    fadePosition = {};
    fadeTarget = {};
    activeMask = 0;
    fadeMask = 0;
    glideMask = 0;

    for (auto& section : current)
        section = identity;

    mix = 1.0f;
    inputGainNow = 1.0f;
    outputGainNow = 1.0f;
    polarityNow = 1.0f;
}

bool EqEngine::isSectionOn (int section) const noexcept
{
    switch (section)
    {
        case EqSnapshot::lowCut:
            return targets.filtersOn != 0 && targets.highPassOn != 0;
        case EqSnapshot::highCut:
            return targets.filtersOn != 0 && targets.lowPassOn != 0;
        default:
            return targets.eqOn != 0 && targets.bandOn[(size_t) (section - EqSnapshot::firstBand)] != 0;
    }
}

void EqEngine::clearSection (int section) noexcept
{
    const auto bit = 1u << section;
    current[(size_t) section] = targets.coefficients[(size_t) section];
    glideMask &= ~bit;
    fadeMask &= ~bit;
    activeMask &= ~bit;

    for (auto& channel : state)
        channel[(size_t) section] = {};
}

namespace
{
/** A gain or coefficient that is not a finite number would poison the sections for good. */
bool hasOnlyFiniteNumbers (const EqSnapshot& snapshot) noexcept
{
    if (! std::isfinite (snapshot.inputGain) || ! std::isfinite (snapshot.outputGain))
        return false;

    for (const auto& section : snapshot.coefficients)
        for (const auto c : section)
            if (! std::isfinite (c))
                return false;

    return true;
}
} // namespace

void EqEngine::applySnapshot (const EqSnapshot& snapshot) noexcept
{
    // The cheap checks first: the hash is only computed for a changed snapshot.
    if (snapshot.tag != EqSnapshot::validTag || snapshot.hash == lastHash || snapshot.hash != snapshotHash (snapshot)
        || ! hasOnlyFiniteNumbers (snapshot))
        return;

    targets = snapshot;

    for (auto* flag : { &targets.bypass, &targets.phase, &targets.filtersOn, &targets.highPassOn, &targets.lowPassOn,
                        &targets.eqOn })
        *flag = *flag != 0 ? 1 : 0;

    for (auto& flag : targets.bandOn)
        flag = flag != 0 ? 1 : 0;

    targets.inputGain = std::clamp (targets.inputGain, minimumGain, maximumGain);
    targets.outputGain = std::clamp (targets.outputGain, minimumGain, maximumGain);

    for (int k = 0; k < numSections; ++k)
    {
        const auto index = (size_t) k;
        const auto bit = 1u << k;
        fadeTarget[index] = isSectionOn (k) ? 1.0f : 0.0f;

        if (fadeTarget[index] != fadePosition[index])
            fadeMask |= bit;
        else
            fadeMask &= ~bit;

        if (fadeTarget[index] > 0.0f || fadePosition[index] > 0.0f)
        {
            activeMask |= bit;

            for (size_t j = 0; j < EqSnapshot::numCoefficients; ++j)
                if (! (std::abs (current[index][j] - targets.coefficients[index][j]) < coefficientTolerance))
                    glideMask |= bit;
        }
        else
        {
            // Off and staying off: there is nothing to hear, so changes apply at once.
            clearSection (k);
        }
    }

    lastHash = snapshot.hash;

    if (startPending)
        jumpToTargets();
}

void EqEngine::jumpToTargets() noexcept
{
    // The first settings after a reset are where the host wants the track to
    // start: gliding or fading into them from unity would be heard.
    startPending = false;
    state = {};
    current = targets.coefficients;
    fadePosition = fadeTarget;
    fadeMask = 0;
    glideMask = 0;
    inputGainNow = targets.inputGain;
    outputGainNow = targets.outputGain;
    polarityNow = targets.phase != 0 ? -1.0f : 1.0f;
    mix = targets.bypass != 0 ? 0.0f : 1.0f;
}

void EqEngine::clearStateThatIsNotFinite (int numChannels) noexcept
{
    // One NaN or infinite input sample would otherwise stay in the delay values for good.
    for (auto mask = activeMask; mask != 0; mask &= mask - 1)
    {
        const auto k = (size_t) lowestBit (mask);

        for (size_t c = 0; c < (size_t) numChannels; ++c)
            if (! std::isfinite (state[c][k][0]) || ! std::isfinite (state[c][k][1]))
                state[c][k] = {};
    }
}

bool EqEngine::isSettled() const noexcept
{
    return glideMask == 0 && fadeMask == 0 && inputGainNow == targets.inputGain && outputGainNow == targets.outputGain
           && polarityNow == (targets.phase != 0 ? -1.0f : 1.0f) && mix == (targets.bypass != 0 ? 0.0f : 1.0f);
}

void EqEngine::process (const float* const* input, float* const* output, int numChannels, int numSamples) noexcept
{
    if (numChannels < 1 || numSamples < 1)
        return;

    const auto channels = std::min (numChannels, maxChannels);
    inputPeak = 0.0f;
    outputPeak = 0.0f;
    channelOutputPeak = {};

    // Once everything has reached its target it stays there for the rest of
    // the block, because targets change only between blocks.
    for (int i = 0; i < numSamples; ++i)
    {
        if (isSettled())
        {
            processSettled (input, output, channels, i, numSamples);
            break;
        }

        processSample (input, output, channels, i);
    }

    clearStateThatIsNotFinite (channels);
}

void EqEngine::processSample (const float* const* input, float* const* output, int numChannels, int index) noexcept
{
    for (auto mask = glideMask; mask != 0; mask &= mask - 1)
    {
        const auto k = (size_t) lowestBit (mask);
        auto& now = current[k];
        const auto& target = targets.coefficients[k];
        auto arrived = true;

        for (size_t j = 0; j < EqSnapshot::numCoefficients; ++j)
        {
            const auto next = glideStep (now[j], target[j]);
            now[j] = next;
            arrived = arrived && std::abs (target[j] - next) < coefficientTolerance;
        }

        if (arrived)
            glideMask &= ~(1u << k);
    }

    inputGainNow = glideTowards (inputGainNow, targets.inputGain);
    outputGainNow = glideTowards (outputGainNow, targets.outputGain);
    polarityNow = glideTowards (polarityNow, targets.phase != 0 ? -1.0f : 1.0f);

    const auto mixTarget = targets.bypass != 0 ? 0.0f : 1.0f;
    if (mixTarget > mix)
        mix = std::min (mix + fadeStep, mixTarget);
    else if (mixTarget < mix)
        mix = std::max (mix - fadeStep, mixTarget);

    const auto inputFactor = polarityNow * inputGainNow;
    float raw[maxChannels] {};
    float values[maxChannels] {};

    for (int c = 0; c < numChannels; ++c)
    {
        raw[c] = input[c][index];
        values[c] = raw[c] * inputFactor;
        inputPeak = std::max (inputPeak, std::abs (raw[c]));
    }

    if (activeMask != 0 || fadeMask != 0)
        runSectionPass (values, numChannels);

    for (int c = 0; c < numChannels; ++c)
    {
        auto y = values[c] * outputGainNow;

        if (mix < 1.0f)
            y = mix <= 0.0f ? raw[c] : (y - raw[c]) * mix + raw[c];

        output[c][index] = y;
        outputPeak = std::max (outputPeak, std::abs (y));
        channelOutputPeak[(size_t) c] = std::max (channelOutputPeak[(size_t) c], std::abs (y));
    }
}

void EqEngine::runSectionPass (float* values, int numChannels) noexcept
{
    for (auto mask = fadeMask; mask != 0; mask &= mask - 1)
    {
        const auto k = lowestBit (mask);
        const auto index = (size_t) k;
        auto position = fadePosition[index];
        const auto target = fadeTarget[index];
        position = target > position ? std::min (position + fadeStep, target) : std::max (position - fadeStep, target);
        fadePosition[index] = position;

        if (position == target)
            fadeMask &= ~(1u << k);

        if (position <= 0.0f)
            clearSection (k);
    }

    for (int c = 0; c < numChannels; ++c)
    {
        auto x = values[c];

        for (auto mask = activeMask; mask != 0; mask &= mask - 1)
        {
            const auto k = (size_t) lowestBit (mask);
            const auto& co = current[k];
            auto& z = state[(size_t) c][k];

            const auto y = co[0] * x + z[0];
            z[0] = co[1] * x - co[3] * y + z[1];
            z[1] = co[2] * x - co[4] * y;

            if (fadeMask != 0)
                x = fadePosition[k] >= 1.0f ? y : x + (y - x) * fadePosition[k];
            else
                x = y;
        }

        values[c] = x;
    }
}

void EqEngine::processSettled (const float* const* input, float* const* output, int numChannels, int start,
                               int end) noexcept
{
    int sections[numSections] {};
    int count = 0;

    for (auto mask = activeMask; mask != 0; mask &= mask - 1)
        sections[count++] = lowestBit (mask);

    if (numChannels == 2)
    {
#if RVEQ_ENGINE_SSE
        if (count == numSections && end - start >= 2)
            processSettledStereoAllSections (input, output, start, end);
        else
#endif
            if (count == numSections)
            processSettledBlock<2, numSections> (input, output, sections, start, end);
        else
            processSettledBlock<2, 0> (input, output, sections, start, end);
    }
    else
    {
        if (count == numSections)
            processSettledBlock<1, numSections> (input, output, sections, start, end);
        else
            processSettledBlock<1, 0> (input, output, sections, start, end);
    }
}

// Nothing moves here, so the per-sample work is the bare filter chain. The
// coefficients and delay values are copied into locals so that the compiler can
// keep them in registers: it cannot prove that stores to the output leave the
// members alone. The arithmetic is exactly that of the general path.
template <std::size_t numChannels, int numActive>
void EqEngine::processSettledBlock (const float* const* input, float* const* output, const int* sections, int start,
                                    int end) noexcept
{
    int count = numActive;
    if constexpr (numActive == 0)
    {
        count = 0;
        for (auto mask = activeMask; mask != 0; mask &= mask - 1)
            ++count;
    }

    float b0[numSections], b1[numSections], b2[numSections], a1[numSections], a2[numSections];
    float z1[numChannels][numSections], z2[numChannels][numSections];

    for (int s = 0; s < count; ++s)
    {
        const auto& co = current[(size_t) sections[s]];
        b0[s] = co[0];
        b1[s] = co[1];
        b2[s] = co[2];
        a1[s] = co[3];
        a2[s] = co[4];

        for (std::size_t c = 0; c < numChannels; ++c)
        {
            z1[c][s] = state[c][(size_t) sections[s]][0];
            z2[c][s] = state[c][(size_t) sections[s]][1];
        }
    }

    const auto inputFactor = polarityNow * inputGainNow;
    const auto outputFactor = outputGainNow;
    const auto bypassed = mix < 1.0f;
    auto inPeak = inputPeak;
    float outPeak[numChannels];
    for (std::size_t c = 0; c < numChannels; ++c)
        outPeak[c] = channelOutputPeak[c];

    for (int i = start; i < end; ++i)
    {
        float raw[numChannels], x[numChannels];

        for (std::size_t c = 0; c < numChannels; ++c)
        {
            raw[c] = input[c][i];
            x[c] = raw[c] * inputFactor;
            inPeak = std::max (inPeak, std::abs (raw[c]));
        }

        for (int s = 0; s < count; ++s)
        {
            for (std::size_t c = 0; c < numChannels; ++c)
            {
                const auto y = b0[s] * x[c] + z1[c][s];
                z1[c][s] = b1[s] * x[c] - a1[s] * y + z2[c][s];
                z2[c][s] = b2[s] * x[c] - a2[s] * y;
                x[c] = y;
            }
        }

        for (std::size_t c = 0; c < numChannels; ++c)
        {
            const auto y = bypassed ? raw[c] : x[c] * outputFactor;
            output[c][i] = y;
            outPeak[c] = std::max (outPeak[c], std::abs (y));
        }
    }

    for (int s = 0; s < count; ++s)
    {
        for (std::size_t c = 0; c < numChannels; ++c)
        {
            state[c][(size_t) sections[s]][0] = z1[c][s];
            state[c][(size_t) sections[s]][1] = z2[c][s];
        }
    }

    inputPeak = inPeak;
    for (std::size_t c = 0; c < numChannels; ++c)
    {
        channelOutputPeak[c] = outPeak[c];
        outputPeak = std::max (outputPeak, outPeak[c]);
    }
}

#if RVEQ_ENGINE_SSE
// All eight sections, two channels, nothing moving: the hot case. One SSE
// register holds four lanes: left and right of sections 0 to 3 at sample n,
// and left and right of sections 4 to 7 at sample n - 2, which take what
// sections 0 to 3 produced two steps earlier. Each step therefore runs four
// section steps instead of sixteen, and the skew of two samples keeps a step
// from waiting for the whole chain of the step before it. Every lane performs
// exactly the scalar operations in the scalar order, so the results are
// bit-identical. Two half-steps start the pipeline and two drain it, each
// restoring the lanes that must not move yet.
void EqEngine::processSettledStereoAllSections (const float* const* input, float* const* output, int start,
                                                int end) noexcept
{
    constexpr int pairs = numSections / 2;
    __m128 b0[pairs], b1[pairs], b2[pairs], a1[pairs], a2[pairs], z1[pairs], z2[pairs];

    for (size_t k = 0; k < (size_t) pairs; ++k)
    {
        const auto& first = current[k];
        const auto& second = current[k + pairs];
        b0[k] = _mm_setr_ps (first[0], first[0], second[0], second[0]);
        b1[k] = _mm_setr_ps (first[1], first[1], second[1], second[1]);
        b2[k] = _mm_setr_ps (first[2], first[2], second[2], second[2]);
        a1[k] = _mm_setr_ps (first[3], first[3], second[3], second[3]);
        a2[k] = _mm_setr_ps (first[4], first[4], second[4], second[4]);
        z1[k] = _mm_setr_ps (state[0][k][0], state[1][k][0], state[0][k + pairs][0], state[1][k + pairs][0]);
        z2[k] = _mm_setr_ps (state[0][k][1], state[1][k][1], state[0][k + pairs][1], state[1][k + pairs][1]);
    }

    const auto inputFactor = _mm_set1_ps (polarityNow * inputGainNow);
    const auto outputFactor = _mm_set1_ps (outputGainNow);
    const auto bypassed = mix < 1.0f;
    const auto absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    auto inPeak = _mm_set1_ps (inputPeak);
    auto outPeak = _mm_setr_ps (channelOutputPeak[0], channelOutputPeak[1], 0.0f, 0.0f);

    const auto* inLeft = input[0];
    const auto* inRight = input[1];
    auto* outLeft = output[0];
    auto* outRight = output[1];

    auto runSections = [&] (__m128 x) {
        for (int k = 0; k < pairs; ++k)
        {
            const auto y = _mm_add_ps (_mm_mul_ps (b0[k], x), z1[k]);
            z1[k] = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1[k], x), _mm_mul_ps (a1[k], y)), z2[k]);
            z2[k] = _mm_sub_ps (_mm_mul_ps (b2[k], x), _mm_mul_ps (a2[k], y));
            x = y;
        }
        return x;
    };

    // Lanes 0 and 1: {left, right} of the raw input at sample i; lanes 2 and 3: 0.
    // _mm_max_ps answers its second operand when either is NaN, so the peak goes
    // second: a NaN sample leaves it alone, as std::max does on the scalar paths.
    auto rawAt = [&] (int i) {
        const auto raw = _mm_unpacklo_ps (_mm_load_ss (inLeft + i), _mm_load_ss (inRight + i));
        inPeak = _mm_max_ps (_mm_and_ps (raw, absMask), inPeak);
        return raw;
    };

    // Sections 0 to 3 take lanes 0 and 1 of `front`, sections 4 to 7 lanes 0 and 1 of `back`.
    auto lanes = [] (__m128 front, __m128 back) { return _mm_shuffle_ps (front, back, _MM_SHUFFLE (1, 0, 1, 0)); };

    // Lanes 2 and 3 of y are the finished sample i.
    auto emit = [&] (__m128 y, __m128 raw, int i) {
        const auto result = bypassed ? _mm_movelh_ps (raw, raw) : _mm_mul_ps (y, outputFactor);
        const auto high = _mm_movehl_ps (result, result); // lanes 0 and 1: the finished left and right
        outPeak = _mm_max_ps (_mm_and_ps (high, absMask), outPeak);
        _mm_store_ss (outLeft + i, high);
        _mm_store_ss (outRight + i, _mm_shuffle_ps (high, high, _MM_SHUFFLE (1, 1, 1, 1)));
    };

    // Runs one step in which only the front or only the back sections may move.
    auto halfStep = [&] (__m128 x, bool frontMoves) {
        __m128 keep1[pairs], keep2[pairs];
        for (int k = 0; k < pairs; ++k)
        {
            keep1[k] = z1[k];
            keep2[k] = z2[k];
        }

        const auto y = runSections (x);

        // _MM_SHUFFLE (3, 2, 1, 0) takes lanes 0 and 1 from the first operand, 2 and 3 from the second.
        for (int k = 0; k < pairs; ++k)
        {
            z1[k] = frontMoves ? _mm_shuffle_ps (z1[k], keep1[k], _MM_SHUFFLE (3, 2, 1, 0))
                               : _mm_shuffle_ps (keep1[k], z1[k], _MM_SHUFFLE (3, 2, 1, 0));
            z2[k] = frontMoves ? _mm_shuffle_ps (z2[k], keep2[k], _MM_SHUFFLE (3, 2, 1, 0))
                               : _mm_shuffle_ps (keep2[k], z2[k], _MM_SHUFFLE (3, 2, 1, 0));
        }

        return y;
    };

    const auto zero = _mm_setzero_ps();

    // Fill: the front sections take the first two samples.
    auto raw0 = rawAt (start);
    auto carried0 = halfStep (_mm_mul_ps (raw0, inputFactor), true);
    auto raw1 = rawAt (start + 1);
    auto carried1 = halfStep (_mm_mul_ps (raw1, inputFactor), true);

    for (int i = start + 2; i < end; ++i)
    {
        const auto raw = rawAt (i);
        const auto y = runSections (lanes (_mm_mul_ps (raw, inputFactor), carried0));
        emit (y, raw0, i - 2);
        carried0 = carried1;
        carried1 = y;
        raw0 = raw1;
        raw1 = raw;
    }

    // Drain: the back sections take the last two samples.
    emit (halfStep (lanes (zero, carried0), false), raw0, end - 2);
    emit (halfStep (lanes (zero, carried1), false), raw1, end - 1);

    alignas (16) float lanes1[4], lanes2[4];
    for (size_t k = 0; k < (size_t) pairs; ++k)
    {
        _mm_store_ps (lanes1, z1[k]);
        _mm_store_ps (lanes2, z2[k]);
        state[0][k] = { lanes1[0], lanes2[0] };
        state[1][k] = { lanes1[1], lanes2[1] };
        state[0][k + pairs] = { lanes1[2], lanes2[2] };
        state[1][k + pairs] = { lanes1[3], lanes2[3] };
    }

    alignas (16) float peaks[4];
    _mm_store_ps (peaks, inPeak);
    inputPeak = std::max ({ peaks[0], peaks[1], peaks[2], peaks[3] });
    _mm_store_ps (peaks, outPeak);
    channelOutputPeak = { std::max (peaks[0], peaks[2]), std::max (peaks[1], peaks[3]) };
    outputPeak = std::max ({ outputPeak, channelOutputPeak[0], channelOutputPeak[1] });
}
#endif
