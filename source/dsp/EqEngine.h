#pragma once

#include "EqSnapshot.h"

#include <array>
#include <cstddef>
#include <cstdint>

/** The per-sample equaliser: moves smoothly towards the last applied snapshot
    and processes one or two channels in place.

    The sections run in double precision, converting to float only where a
    sample is written. Gains, polarity and filter coefficients glide by a fixed
    fraction of the remaining distance per sample; sections fade in and out when
    switched, and the bypass crossfades to the untouched input, over a fixed number
    of samples (the figures are in EngineConstants.h).
    Nothing here allocates, locks or waits.
*/
class EqEngine
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int numSections = EqSnapshot::numSections;

    EqEngine() noexcept { reset(); }

    /** The code paths, in order of preference. Every path gives bit-identical
        results; the fastest one this processor runs is chosen at construction. */
    enum class InstructionSet
    {
        scalar,
        sse2,
        avx2,
        avx512 // the AVX2 code with the 32 registers of AVX-512VL, so a glide's values stay in registers
    };

    /** The fastest path this processor and build support. */
    static InstructionSet bestInstructionSet() noexcept;

    /** Takes another path this processor supports (tests, benchmarks); false if it has none such. */
    bool useInstructionSet (InstructionSet set) noexcept;

    /** The path that ran the last processed block after its fades: `scalar` when none ran on
        vectors (every section off, or a fade to its end). Lets tests see which code ran. */
    InstructionSet getPathOfLastBlock() const noexcept { return pathOfLastBlock; }

    /** The start state: every section off and cleared, unity gains, no bypass.
        The first snapshot applied afterwards takes effect at once, without
        glides or fades; later ones glide and fade. */
    void reset() noexcept;

    /** Offers new targets. A snapshot with a wrong tag or hash, or the same hash
        as the last one applied, is ignored. A section placed on one channel fades out on the
        other like a switched section; a change of stereo mode fades the chain out to the input,
        changes over and fades back in, as the bypass does. A caller with one channel passes
        the mode Left/Right and every placement "both". */
    void applySnapshot (const EqSnapshot& snapshot) noexcept;

    /** Processes numSamples of numChannels (1 or 2) channels. Input and output
        may be the same buffers; a sample is read before it is written. A delay
        value that is not finite after the block (from a NaN or infinite input
        sample) is cleared, so the next block is clean. */
    void process (const float* const* input, float* const* output, int numChannels, int numSamples) noexcept;

    /** Largest raw input magnitude of the last processed block, before any gain. */
    float getInputPeak() const noexcept { return inputPeak; }

    /** Largest output magnitude of the last processed block, over all processed channels. */
    float getOutputPeak() const noexcept { return outputPeak; }

    /** Largest output magnitude of one channel in the last processed block. */
    float getOutputPeak (int channel) const noexcept { return channelOutputPeak[(size_t) channel]; }

private:
    using Coefficients = std::array<double, EqSnapshot::numCoefficients>;
    using SectionState = std::array<double, 2>; // z1, z2 of transposed direct form II

    bool isSettled() const noexcept;
    void clearSection (int section) noexcept;
    void jumpToTargets() noexcept;
    void clearStateThatIsNotFinite (int numChannels) noexcept;
    void processSample (const float* const* input, float* const* output, int numChannels, int index) noexcept;
    void runSectionPass (double* values, int numChannels) noexcept;
    bool processOnVectors (const float* const* input, float* const* output, int numChannels, int start,
                           int end) noexcept;
    void processSettled (const float* const* input, float* const* output, int numChannels, int start, int end) noexcept;
    void processSettledPlaced (const float* const* input, float* const* output, int numChannels, int start,
                               int end) noexcept;

    /** Where the chain's crossfade with the input is heading: out for the bypass and while the
        stereo mode changes over. */
    float mixTarget() const noexcept { return targets.bypass != 0 || modeChangePending ? 0.0f : 1.0f; }

    /** Takes the mode the snapshot asks for once the chain is faded out, carrying the delay values
        of every section on both channels over into the other pair of signals. */
    void changeModeOver() noexcept;

    /** Whether both channels run the same sections on left and right, which the plain settled block needs. */
    bool channelsAlike() const noexcept { return midSideNow == 0 && channelMask[0] == channelMask[1]; }

    template <std::size_t numChannels, int numActive>
    void processSettledBlock (const float* const* input, float* const* output, const int* sections, int start,
                              int end) noexcept;

    std::array<std::array<SectionState, numSections>, maxChannels> state {};
    EqSnapshot targets {};
    float inputPeak = 0.0f;
    float outputPeak = 0.0f;
    std::uint32_t lastHash = 0;
    bool startPending = true; // set by reset: the next snapshot applies at once
    // Per channel and section: how far in it is, where it is heading, and which sections run.
    std::array<std::array<float, numSections>, maxChannels> fadePosition {};
    std::array<std::array<float, numSections>, maxChannels> fadeTarget {};
    std::array<std::uint32_t, maxChannels> channelMask {};
    std::uint32_t activeMask = 0; // the sections that run on either channel
    std::uint32_t fadeMask = 0;   // the sections fading on either channel
    std::int32_t midSideNow = 0;
    bool modeChangePending = false;
    std::uint32_t glideMask = 0;
    float mix = 1.0f;
    float inputGainNow = 1.0f;
    float outputGainNow = 1.0f;
    float polarityNow = 1.0f;
    std::array<Coefficients, numSections> current {};

    InstructionSet instructionSet = bestInstructionSet();
    InstructionSet pathOfLastBlock = InstructionSet::scalar;

    // Per channel for the level meters, measured where the samples are written anyway.
    std::array<float, maxChannels> channelOutputPeak {};
};
