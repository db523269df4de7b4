/*
 * EqEngine runs up to maxChannels channels of audio through a chain of second-order sections, each
 * with five coefficients and two delay values per channel, with input gain, polarity, optional
 * mid/side coding, output gain and a bypass blend. applySnapshot checks a snapshot and turns it
 * into targets and bit masks: which sections run on each channel, which are fading and which
 * coefficients are gliding. process then moves the live values towards those targets. It works
 * sample by sample while a fade or stereo mode change is under way, then hands the rest of the
 * block to the chain_kernel vector routines where it can. Otherwise it keeps going sample by
 * sample until everything is settled and finishes with a tight settled loop. Call reset before the
 * first block and apply snapshots only between blocks, because every path assumes the targets stay
 * fixed within a block.
 */
#include "EqEngine.h"

#include "ChainKernel.h"
#include "EngineConstants.h"

#include <algorithm>
#include <cmath>

namespace
{
// Snapshot gains are clamped to this range, so a gain of 20 becomes 16 and a gain of 0 or below
// becomes 0.01.
constexpr float minimumGain = 0.01f;
constexpr float maximumGain = 16.0f;

using EngineConstants::coefficientTolerance;
using EngineConstants::passThrough;
using EngineConstants::sectionFadeStep;

using chain_kernel::decodeMidSide;
using chain_kernel::encodeMidSide;
using chain_kernel::glideStep;
using chain_kernel::glideTowards;
using chain_kernel::mixTowards;
using chain_kernel::stepSection;
using portability::lowestBit;
} // namespace

// Returns the engine to unity: every section passes its input through, the gains and polarity are
// 1, the mix is fully on the chain, and all masks and delay values are cleared. startPending makes
// the next accepted snapshot take effect at once instead of gliding in from these values.
void EqEngine::reset() noexcept
{
    // Zeroing the targets turns every flag off, including bypass and phase, before the tag and
    // unity gains are set.
    targets = {};
    targets.tag = EqSnapshot::validTag;
    targets.inputGain = 1.0f;
    targets.outputGain = 1.0f;

    for (auto& section : targets.coefficients)
        section = passThrough;

    state = {};
    inputPeak = 0.0f;
    outputPeak = 0.0f;
    channelOutputPeak = {};
    lastHash = 0;
    startPending = true;
    fadePosition = {};
    fadeTarget = {};
    channelMask = {};
    activeMask = 0;
    fadeMask = 0;
    glideMask = 0;
    midSideNow = 0;
    modeChangePending = false;

    for (auto& section : current)
        section = passThrough;

    mix = 1.0f;
    inputGainNow = 1.0f;
    outputGainNow = 1.0f;
    polarityNow = 1.0f;
}

// Drops section `section` at once: its coefficients take their targets with no glide, it leaves
// every mask, and its delay values are zeroed on each channel so it starts from silence when it
// comes back. The section must be below numSections for the shift and the array index to hold.
void EqEngine::clearSection (int section) noexcept
{
    const auto bit = 1u << section;
    current[(size_t) section] = targets.coefficients[(size_t) section];
    glideMask &= ~bit;
    fadeMask &= ~bit;
    activeMask &= ~bit;

    for (auto& mask : channelMask)
        mask &= ~bit;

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

    // The snapshot is copied and then normalised in place: flags become exactly 0 or 1, so a test
    // such as midSide != midSideNow compares only those two values.
    targets = snapshot;

    for (auto* flag : { &targets.bypass, &targets.phase, &targets.filtersOn, &targets.highPassOn, &targets.lowPassOn,
                        &targets.eqOn })
        *flag = *flag != 0 ? 1 : 0;

    for (auto& flag : targets.bandOn)
        flag = flag != 0 ? 1 : 0;

    targets.midSide = targets.midSide != 0 ? 1 : 0;
    // Out-of-range placements take the nearer end of the range bothChannels to secondChannel.
    for (auto& placement : targets.placement)
        placement = std::clamp (placement, (std::int32_t) bothChannels, (std::int32_t) secondChannel);

    targets.inputGain = std::clamp (targets.inputGain, minimumGain, maximumGain);
    targets.outputGain = std::clamp (targets.outputGain, minimumGain, maximumGain);

    const auto switches = sectionSwitches (targets);

    for (int k = 0; k < numSections; ++k)
    {
        const auto index = (size_t) k;
        const auto bit = 1u << k;
        const auto on = isSectionOn (switches, k);
        auto fading = false;

        for (size_t c = 0; c < (size_t) maxChannels; ++c)
        {
            auto& target = fadeTarget[c][index];
            // Each channel gets its own fade target: 1 where the section is switched on and placed
            // on that channel, 0 elsewhere. Both channels are set even when blocks are mono.
            target = on && isPlacedOn (targets.placement[index], (int) c) ? 1.0f : 0.0f;
            fading = fading || target != fadePosition[c][index];

            // A section stays in a channel's mask while it heads for 1 or still has fade left
            // above 0, so a fade-out is heard to its end.
            if (target > 0.0f || fadePosition[c][index] > 0.0f)
            {
                channelMask[c] |= bit;
            }
            else
            {
                // Off on this channel and staying off: it starts afresh when it comes back.
                channelMask[c] &= ~bit;
                state[c][index] = {};
            }
        }

        if (fading)
            fadeMask |= bit;
        else
            fadeMask &= ~bit;

        // The negated less-than test also counts a difference that is not a number as a change, so
        // that section would glide rather than jump.
        if (((channelMask[0] | channelMask[1]) & bit) != 0)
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

    // The hash is recorded only after acceptance, so an identical snapshot sent again is dropped
    // by the hash check.
    lastHash = snapshot.hash;
    // While this is set, process works sample by sample, and processSample switches the mode once
    // the mix has reached 0.
    modeChangePending = targets.midSide != midSideNow;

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
    // Fades and glides count as finished, so the next block can take the vector or settled path
    // from its first sample.
    fadePosition = fadeTarget;
    fadeMask = 0;
    glideMask = 0;
    midSideNow = targets.midSide;
    modeChangePending = false;
    inputGainNow = targets.inputGain;
    outputGainNow = targets.outputGain;
    polarityNow = targets.phase != 0 ? -1.0f : 1.0f;
    // Bypass means a mix of 0, where processSample writes the raw input unchanged.
    mix = targets.bypass != 0 ? 0.0f : 1.0f;
}

// Only active sections on the processed channels are checked. A section whose delay values on a
// channel include a NaN or an infinity is zeroed on that channel only.
void EqEngine::clearStateThatIsNotFinite (int numChannels) noexcept
{
    // One NaN or infinite input sample would otherwise stay in the delay values for good.
    for (auto mask = activeMask; mask != 0; mask &= mask - 1)
    {
        // mask &= mask - 1 clears the lowest set bit, so the loop visits each set section once in
        // ascending order. For example, a mask of 0b1010 gives section 1 and then section 3.
        const auto k = (size_t) lowestBit (mask);

        for (size_t c = 0; c < (size_t) numChannels; ++c)
            if (! std::isfinite (state[c][k][0]) || ! std::isfinite (state[c][k][1]))
                state[c][k] = {};
    }
}

bool EqEngine::isSettled() const noexcept
{
    // The comparisons are exact, so this turns true only once each glide has landed exactly on its
    // target.
    return glideMask == 0 && fadeMask == 0 && ! modeChangePending && inputGainNow == targets.inputGain
           && outputGainNow == targets.outputGain && polarityNow == (targets.phase != 0 ? -1.0f : 1.0f)
           && mix == mixTarget();
}

void EqEngine::process (const float* const* input, float* const* output, int numChannels, int numSamples) noexcept
{
    // An empty block leaves the output untouched. Channels beyond maxChannels are neither read nor
    // written.
    if (numChannels < 1 || numSamples < 1)
        return;

    const auto channels = std::min (numChannels, maxChannels);
    // The peaks cover this block only. pathOfLastBlock becomes a vector set only if
    // processOnVectors ran.
    pathOfLastBlock = InstructionSet::scalar;
    inputPeak = 0.0f;
    outputPeak = 0.0f;
    channelOutputPeak = {};

    // A fading section, or a change of stereo mode, needs bookkeeping per sample; fades only
    // ever end within a block.
    auto i = 0;
    // The loop stops at the first sample after both fadeMask and modeChangePending have cleared,
    // or at the end of the block.
    for (; i < numSamples && (fadeMask != 0 || modeChangePending); ++i)
        processSample (input, output, channels, i);

    // On false the vector path has done nothing, and the remaining samples from i go through the
    // scalar loop below.
    if (i < numSamples && processOnVectors (input, output, channels, i, numSamples))
        return; // the vector path clears delay values that are not finite as it stores them

    // Once everything has reached its target it stays there for the rest of the
    // block, because targets change only between blocks.
    for (; i < numSamples; ++i)
    {
        if (isSettled())
        {
            // processSettled finishes the block from sample i, so isSettled is not checked again
            // for each sample.
            processSettled (input, output, channels, i, numSamples);
            break;
        }

        processSample (input, output, channels, i);
    }

    // This runs after the per-sample and settled paths, and only for the channels that were
    // processed.
    clearStateThatIsNotFinite (channels);
}

// Works out one sample on every channel. Coefficients, gains, polarity and mix each take one glide
// step before the sample uses them. Then come the input factor, mid/side encoding, the section
// pass, decoding, the output gain and the bypass blend, and each peak is updated along the way.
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

    mix = mixTowards (mix, mixTarget());
    // The mode switches only on a sample whose mix is 0, where the output is the raw input, so the
    // conversion of the delay values is not heard.
    if (modeChangePending && mix <= 0.0f)
        changeModeOver();

    // Polarity and input gain are multiplied in float before widening: polarity -1 and gain 2 give
    // an input factor of -2.
    const auto inputFactor = (double) (polarityNow * inputGainNow);
    float raw[maxChannels] {};
    double values[maxChannels] {};

    for (int c = 0; c < numChannels; ++c)
    {
        raw[c] = input[c][index];
        values[c] = raw[c] * inputFactor;
        inputPeak = std::max (inputPeak, std::abs (raw[c]));
    }

    // Mid and side in double, as the sections run: the way back is exact but for rounding.
    const auto midSide = midSideNow != 0 && numChannels == 2;
    if (midSide)
        encodeMidSide (values[0], values[1]);

    // With no active or fading section, the values go straight to the output gain.
    if (activeMask != 0 || fadeMask != 0)
        runSectionPass (values, numChannels);

    if (midSide)
        decodeMidSide (values[0], values[1]);

    for (int c = 0; c < numChannels; ++c)
    {
        auto y = values[c] * (double) outputGainNow;

        if (mix < 1.0f)
            y = mix <= 0.0f ? (double) raw[c] : (y - raw[c]) * (double) mix + raw[c];

        const auto written = (float) y;
        output[c][index] = written;
        outputPeak = std::max (outputPeak, std::abs (written));
        channelOutputPeak[(size_t) c] = std::max (channelOutputPeak[(size_t) c], std::abs (written));
    }
}

// First moves each fading section's per-channel position one sectionFadeStep towards its target.
// Then it runs every channel through the sections in its mask in ascending order. Each section's
// output is blended with its input by the section's fade position on that channel.
void EqEngine::runSectionPass (double* values, int numChannels) noexcept
{
    for (auto mask = fadeMask; mask != 0; mask &= mask - 1)
    {
        const auto k = lowestBit (mask);
        const auto index = (size_t) k;
        const auto bit = 1u << k;
        auto arrived = true;

        // Both channels move, also in a mono block, so that a fade is where it would be in stereo.
        for (size_t c = 0; c < (size_t) maxChannels; ++c)
        {
            auto position = fadePosition[c][index];
            const auto target = fadeTarget[c][index];
            // The step is clamped at the target, so a fade lands exactly on it within
            // sectionFadeSamples steps. For example, 0.5 rising by 1/256 gives 0.50390625.
            position = target > position ? std::min (position + sectionFadeStep, target)
                                         : std::max (position - sectionFadeStep, target);
            fadePosition[c][index] = position;
            arrived = arrived && position == target;

            // When the fade on a channel reaches 0, the section leaves that channel and its delay
            // values there are zeroed.
            if (position <= 0.0f && (channelMask[c] & bit) != 0)
            {
                channelMask[c] &= ~bit;
                state[c][index] = {};
            }
        }

        if (arrived)
            fadeMask &= ~bit;

        // Gone from both channels, the section also leaves activeMask and takes its target
        // coefficients directly through clearSection.
        if (((channelMask[0] | channelMask[1]) & bit) == 0)
            clearSection (k);
    }

    for (int c = 0; c < numChannels; ++c)
    {
        auto x = values[c];
        const auto& positions = fadePosition[(size_t) c];

        for (auto mask = channelMask[(size_t) c]; mask != 0; mask &= mask - 1)
        {
            const auto k = (size_t) lowestBit (mask);
            const auto& co = current[k];
            auto& z = state[(size_t) c][k];
            // The section runs at full strength and keeps its delay values current, so only its
            // share of the chain output is scaled by the fade.
            const auto next = stepSection (x, co[0], co[1], co[2], co[3], co[4], z[0], z[1]);
            const auto y = next.y;
            z = { next.z1, next.z2 };

            if (fadeMask != 0)
                x = positions[k] >= 1.0f ? y : x + (y - x) * (double) positions[k];
            else
                x = y;
        }

        values[c] = x;
    }
}

void EqEngine::changeModeOver() noexcept
{
    // The sections are linear, so a section on both channels continues exactly on the other pair
    // of signals from the same combination of its delay values: left and right from mid and
    // side, or the other way round. What runs on one channel only changes its meaning and is
    // faded in again with the chain; mixing its values would leave some on the channel it does
    // not run on, to be heard when it comes back there.
    for (auto mask = channelMask[0] & channelMask[1]; mask != 0; mask &= mask - 1)
    {
        const auto k = (size_t) lowestBit (mask);
        for (size_t j = 0; j < 2; ++j)
        {
            const auto a = state[0][k][j];
            const auto b = state[1][k][j];
            // Traced through this code: from left and right (midSideNow 0), delay values 3 and 1
            // become 2 and 1. From mid and side, 2 and 1 become 3 and 1, so each direction undoes
            // the other.
            state[0][k][j] = midSideNow != 0 ? a + b : (a + b) * 0.5;
            state[1][k][j] = midSideNow != 0 ? a - b : (a - b) * 0.5;
        }
    }

    // The running mode changes only after the delay values have been converted.
    midSideNow = targets.midSide;
    modeChangePending = false;
}

namespace
{
EqEngine::InstructionSet detectInstructionSet() noexcept
{
#if RVEQ_VECTOR_CHAIN
    // With the vector chain built in, this picks the widest set the processor reports: AVX-512,
    // then AVX2, then SSE2 as the fallback. Without it, the result is scalar.
    const auto features = portability::processorFeatures();
    if (features.avx512)
        return EqEngine::InstructionSet::avx512;

    return features.avx2 ? EqEngine::InstructionSet::avx2 : EqEngine::InstructionSet::sse2;
#else
    return EqEngine::InstructionSet::scalar;
#endif
}
} // namespace

EqEngine::InstructionSet EqEngine::bestInstructionSet() noexcept
{
    // A function-local static, so detection runs once, on the first call, and C++ makes that
    // initialisation thread-safe.
    static const auto best = detectInstructionSet();
    return best;
}

bool EqEngine::useInstructionSet (InstructionSet set) noexcept
{
    // Relies on the enumerators being ordered by width. Any set up to the best one is accepted,
    // and choosing scalar turns the vector path off.
    if (set > bestInstructionSet())
        return false;

    instructionSet = set;
    return true;
}

bool EqEngine::processOnVectors (const float* const* input, float* const* output, int numChannels, int start,
                                 int end) noexcept
{
#if RVEQ_VECTOR_CHAIN
    // Declining leaves every member untouched, and the caller carries on with the scalar paths
    // from sample start.
    if (activeMask == 0 || fadeMask != 0 || modeChangePending || instructionSet == InstructionSet::scalar)
        return false;

    chain_kernel::Job job;
    job.input = input;
    job.output = output;
    job.start = start;
    job.end = end;
    job.numChannels = numChannels;

    // The job gets pointers to the live coefficients, targets and delay values rather than copies
    // of them.
    job.coefficients = &current;
    job.targets = &targets.coefficients;
    job.state = &state;
    job.numSections = 0;
    job.channelMask[0] = channelMask[0];
    job.channelMask[1] = channelMask[1];
    job.midSide = midSideNow != 0 && numChannels == 2;

    // Sections are listed in ascending order, as the scalar chain runs them, each with a flag
    // saying whether it was gliding.
    for (auto mask = activeMask; mask != 0; mask &= mask - 1)
    {
        const auto k = lowestBit (mask);
        job.gliding[job.numSections] = (glideMask & (1u << k)) != 0;
        job.sections[job.numSections++] = k;
    }

    job.inputGain = inputGainNow;
    job.inputGainTarget = targets.inputGain;
    job.outputGain = outputGainNow;
    job.outputGainTarget = targets.outputGain;
    job.polarity = polarityNow;
    job.polarityTarget = targets.phase != 0 ? -1.0f : 1.0f;
    job.mix = mix;
    job.mixTarget = mixTarget();
    // Peaks from the per-sample lead-in earlier in this block are passed on, so the maxima cover
    // the whole block.
    job.inputPeak = inputPeak;
    job.channelOutputPeak[0] = channelOutputPeak[0];
    job.channelOutputPeak[1] = channelOutputPeak[1];

    using namespace chain_kernel;
    if (instructionSet == InstructionSet::avx512)
        (job.midSide ? runMidSideOnAvx512 : runOnAvx512) (job);
    else if (instructionSet == InstructionSet::avx2)
        (job.midSide ? runMidSideOnAvx2 : runOnAvx2) (job);
    else
        (job.midSide ? runMidSideOnSse2 : runOnSse2) (job);

    pathOfLastBlock = instructionSet;

    // A glide that has arrived has snapped every coefficient onto its target.
    for (int p = 0; p < job.numSections; ++p)
        if (const auto k = (size_t) job.sections[p]; job.gliding[p] && current[k] == targets.coefficients[k])
            glideMask &= ~(1u << k);

    inputGainNow = job.inputGain;
    outputGainNow = job.outputGain;
    polarityNow = job.polarity;
    mix = job.mix;
    inputPeak = job.inputPeak;

    // The overall output peak is the largest per-channel peak over the processed channels.
    for (size_t c = 0; c < (size_t) numChannels; ++c)
    {
        channelOutputPeak[c] = job.channelOutputPeak[c];
        outputPeak = std::max (outputPeak, channelOutputPeak[c]);
    }

    return true;
#else
    (void) input;
    (void) output;
    (void) numChannels;
    (void) start;
    (void) end;
    return false;
#endif
}

void EqEngine::processSettled (const float* const* input, float* const* output, int numChannels, int start,
                               int end) noexcept
{
    // When channelsAlike reports false, each channel keeps its own section list and mid/side
    // coding stays possible.
    if (! channelsAlike())
    {
        processSettledPlaced (input, output, numChannels, start, end);
        return;
    }

    int sections[numSections] {};
    int count = 0;

    for (auto mask = activeMask; mask != 0; mask &= mask - 1)
        sections[count++] = lowestBit (mask);

    if (numChannels == 2)
    {
        // With every section active, the count is fixed at compile time. A template count of 0
        // makes processSettledBlock count activeMask at run time instead.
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
    // Both this count and the caller's list come from activeMask, so they agree.
    if constexpr (numActive == 0)
    {
        count = 0;
        for (auto mask = activeMask; mask != 0; mask &= mask - 1)
            ++count;
    }

    double b0[numSections], b1[numSections], b2[numSections], a1[numSections], a2[numSections];
    double z1[numChannels][numSections], z2[numChannels][numSections];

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

    const auto inputFactor = (double) (polarityNow * inputGainNow);
    const auto outputFactor = (double) outputGainNow;
    // A settled mix below 1 writes the raw input, while the sections keep running so their delay
    // values stay current for when the bypass ends.
    const auto bypassed = mix < 1.0f;
    auto inPeak = inputPeak;
    float outPeak[numChannels];
    for (std::size_t c = 0; c < numChannels; ++c)
        outPeak[c] = channelOutputPeak[c];

    for (int i = start; i < end; ++i)
    {
        float raw[numChannels];
        double x[numChannels];

        for (std::size_t c = 0; c < numChannels; ++c)
        {
            raw[c] = input[c][i];
            x[c] = raw[c] * inputFactor;
            inPeak = std::max (inPeak, std::abs (raw[c]));
        }

        // Each channel still goes through its sections in ascending order, as in the general path.
        for (int s = 0; s < count; ++s)
        {
            for (std::size_t c = 0; c < numChannels; ++c)
            {
                const auto next = stepSection (x[c], b0[s], b1[s], b2[s], a1[s], a2[s], z1[c][s], z2[c][s]);
                x[c] = next.y;
                z1[c][s] = next.z1;
                z2[c][s] = next.z2;
            }
        }

        for (std::size_t c = 0; c < numChannels; ++c)
        {
            const auto y = bypassed ? raw[c] : (float) (x[c] * outputFactor);
            output[c][i] = y;
            outPeak[c] = std::max (outPeak[c], std::abs (y));
        }
    }

    // The local delay values are written back, so the next block or path continues from them.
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

// Settled, with sections that differ per channel or run on mid and side: the arithmetic of
// processSample with nothing moving, the values kept in locals as in processSettledBlock.
void EqEngine::processSettledPlaced (const float* const* input, float* const* output, int numChannels, int start,
                                     int end) noexcept
{
    // The arrays are sized for maxChannels, and only the first counts[c] entries of a channel are
    // used. The zero-initialised raw and x leave an unprocessed second channel at 0.
    int counts[maxChannels] {};
    double b0[maxChannels][numSections], b1[maxChannels][numSections], b2[maxChannels][numSections];
    double a1[maxChannels][numSections], a2[maxChannels][numSections];
    double z1[maxChannels][numSections], z2[maxChannels][numSections];
    int sections[maxChannels][numSections] {};

    for (int c = 0; c < numChannels; ++c)
    {
        for (auto mask = channelMask[(size_t) c]; mask != 0; mask &= mask - 1)
        {
            const auto k = lowestBit (mask);
            const auto s = counts[c]++;
            const auto& co = current[(size_t) k];
            sections[c][s] = k;
            b0[c][s] = co[0];
            b1[c][s] = co[1];
            b2[c][s] = co[2];
            a1[c][s] = co[3];
            a2[c][s] = co[4];
            z1[c][s] = state[(size_t) c][(size_t) k][0];
            z2[c][s] = state[(size_t) c][(size_t) k][1];
        }
    }

    // Mid/side coding needs exactly two channels here too, so each channel's list then runs on mid
    // or side rather than on left or right.
    const auto midSide = midSideNow != 0 && numChannels == 2;
    const auto inputFactor = (double) (polarityNow * inputGainNow);
    const auto outputFactor = (double) outputGainNow;
    const auto bypassed = mix < 1.0f;
    auto inPeak = inputPeak;
    float outPeak[maxChannels] { channelOutputPeak[0], channelOutputPeak[1] };

    for (int i = start; i < end; ++i)
    {
        float raw[maxChannels] {};
        double x[maxChannels] {};

        for (int c = 0; c < numChannels; ++c)
        {
            raw[c] = input[c][i];
            x[c] = raw[c] * inputFactor;
            inPeak = std::max (inPeak, std::abs (raw[c]));
        }

        if (midSide)
            encodeMidSide (x[0], x[1]);

        for (int c = 0; c < numChannels; ++c)
        {
            for (int s = 0; s < counts[c]; ++s)
            {
                const auto next =
                    stepSection (x[c], b0[c][s], b1[c][s], b2[c][s], a1[c][s], a2[c][s], z1[c][s], z2[c][s]);
                x[c] = next.y;
                z1[c][s] = next.z1;
                z2[c][s] = next.z2;
            }
        }

        if (midSide)
            decodeMidSide (x[0], x[1]);

        for (int c = 0; c < numChannels; ++c)
        {
            const auto y = bypassed ? raw[c] : (float) (x[c] * outputFactor);
            output[c][i] = y;
            outPeak[c] = std::max (outPeak[c], std::abs (y));
        }
    }

    for (int c = 0; c < numChannels; ++c)
    {
        for (int s = 0; s < counts[c]; ++s)
        {
            state[(size_t) c][(size_t) sections[c][s]][0] = z1[c][s];
            state[(size_t) c][(size_t) sections[c][s]][1] = z2[c][s];
        }

        channelOutputPeak[(size_t) c] = outPeak[c];
        outputPeak = std::max (outputPeak, outPeak[c]);
    }

    inputPeak = inPeak;
}
