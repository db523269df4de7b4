/*
 * Models the EQ engine one sample at a time. applySnapshot checks an EqSnapshot and stores a
 * cleaned copy as targets. It then works out which of the eight sections run, fade or glide on
 * each channel, and records this in bit masks. process takes each sample through the coefficient
 * and gain glides, the bypass and stereo-mode crossfade, an optional mid/side encode, the section
 * chain in double, the decode and the dry mix. Both calls share the masks, the fade positions and
 * the per-section delay state. The first snapshot accepted after reset lands with no ramps.
 */
#pragma once

#include "dsp/EqSnapshot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

/** The engine's behaviour written as plainly as possible: every step for every
    sample, no fast paths. The optimised engine must match it bit for bit. */
class ReferenceEngine
{
public:
    ReferenceEngine() { reset(); }

    // Puts the engine in a pass-through state: each section gets coefficients {1, 0, 0, 0, 0},
    // which leave the signal unchanged. Gains and mix are 1 and no section runs. startPending is
    // set so the next accepted snapshot applies at once.
    void reset()
    {
        targets = {};
        targets.tag = EqSnapshot::validTag;
        targets.inputGain = targets.outputGain = 1.0f;
        for (auto& c : targets.coefficients)
            c = { 1.0, 0.0, 0.0, 0.0, 0.0 };
        state = {};
        inputPeak = outputPeak = 0.0f;
        channelOutputPeak[0] = channelOutputPeak[1] = 0.0f;
        lastHash = 0;
        startPending = true;
        fadePosition = {};
        fadeTarget = {};
        live = {};
        activeMask = fadeMask = glideMask = 0;
        midSide = 0;
        modePending = false;
        // current matches the targets, so nothing glides until a snapshot changes a coefficient.
        current = targets.coefficients;
        mix = inputGainNow = outputGainNow = polarityNow = 1.0f;
    }

    void applySnapshot (const EqSnapshot& s)
    {
        // Three cases reject the snapshot: the wrong tag, a hash equal to the last accepted one,
        // or a hash that differs from snapshotHash recomputed over the contents. A rejected
        // snapshot leaves every target and all state as they were.
        if (s.tag != EqSnapshot::validTag || s.hash == lastHash || s.hash != snapshotHash (s))
            return;
        if (! std::isfinite (s.inputGain) || ! std::isfinite (s.outputGain))
            return;
        // One non-finite coefficient in any section rejects the whole snapshot, not just that
        // section.
        for (const auto& section : s.coefficients)
            for (const auto c : section)
                if (! std::isfinite (c))
                    return;

        targets = s;
        // Flags are reduced to 0 or 1, because later code tests them with == 1. For example, a
        // bypass of 5 becomes 1 and counts as bypassed.
        for (auto* f : { &targets.bypass, &targets.phase, &targets.filtersOn, &targets.highPassOn, &targets.lowPassOn,
                         &targets.eqOn })
            *f = *f != 0 ? 1 : 0;
        for (auto& f : targets.bandOn)
            f = f != 0 ? 1 : 0;
        targets.midSide = targets.midSide != 0 ? 1 : 0;
        // Placement is clamped to 0..2, so -3 becomes 0 (both channels) and 7 becomes 2.
        for (auto& p : targets.placement)
            p = std::min (std::max (p, 0), 2);
        // Gains are clamped to 0.01..16. The clamp runs after the finiteness check, so only finite
        // values reach it.
        targets.inputGain = std::min (std::max (targets.inputGain, 0.01f), 16.0f);
        targets.outputGain = std::min (std::max (targets.outputGain, 0.01f), 16.0f);

        for (int k = 0; k < 8; ++k)
        {
            // Section 0 follows the high-pass switch and section 1 the low-pass switch. Each must
            // also have the filters on. Every other section reads bandOn at k minus
            // EqSnapshot::firstBand and also needs the EQ on.
            const bool on = k == 0   ? (targets.filtersOn && targets.highPassOn)
                            : k == 1 ? (targets.filtersOn && targets.lowPassOn)
                                     : (targets.eqOn && targets.bandOn[(size_t) (k - EqSnapshot::firstBand)]);
            // Placement 1 keeps a section to channel 0 (left or mid), 2 to channel 1 (right or side).
            bool fading = false;
            for (int c = 0; c < 2; ++c)
            {
                const auto p = targets.placement[(size_t) k];
                auto& t = fadeTarget[(size_t) c][(size_t) k];
                // For example, placement 2 gives channel 0 a fade target of 0 and channel 1 a
                // target of 1. Placement 0 gives both channels 1, and a switched-off section gives
                // 0 everywhere.
                t = on && (p == 0 || p == c + 1) ? 1.0f : 0.0f;
                fading = fading || t != fadePosition[(size_t) c][(size_t) k];
                // A section whose target is 0 keeps running while its fade position is above 0, so
                // it fades out. Only a section that is fully silent on a channel has its delays
                // cleared there.
                const bool runs = t > 0.0f || fadePosition[(size_t) c][(size_t) k] > 0.0f;
                setBit (live[(size_t) c], k, runs);
                if (! runs)
                    state[(size_t) c][(size_t) k] = {};
            }
            setBit (fadeMask, k, fading);

            // Running on either channel marks the section active. It glides only if some
            // coefficient differs from its target by at least 1e-12.
            if (hasBit (live[0], k) || hasBit (live[1], k))
            {
                setBit (activeMask, k, true);
                for (int j = 0; j < 5; ++j)
                    if (std::abs (current[(size_t) k][(size_t) j] - targets.coefficients[(size_t) k][(size_t) j])
                        >= 1e-12)
                        setBit (glideMask, k, true);
            }
            else
            {
                // A section that runs on neither channel is snapped to its target coefficients, so
                // switching it back on later starts without a glide.
                deactivate (k);
            }
        }

        lastHash = s.hash;
        // A changed stereo mode is not applied here. process fades the mix to 0 first and changes
        // over only then.
        modePending = targets.midSide != midSide;

        // The first snapshot after a reset takes effect at once.
        if (startPending)
        {
            startPending = false;
            // Delay state is cleared and every glide and fade completes at once, so the first
            // block starts at the target values.
            state = {};
            current = targets.coefficients;
            fadePosition = fadeTarget;
            fadeMask = glideMask = 0;
            inputGainNow = targets.inputGain;
            outputGainNow = targets.outputGain;
            polarityNow = targets.phase == 1 ? -1.0f : 1.0f;
            mix = targets.bypass == 1 ? 0.0f : 1.0f;
            midSide = targets.midSide;
            modePending = false;
        }
    }

    void process (const float* const* in, float* const* out, int numChannels, int numSamples)
    {
        // No channels or no samples means nothing is written, and the peaks keep their old values.
        if (numChannels < 1 || numSamples < 1)
            return;

        // Only the first two channels are read and written; any further output channels are left
        // untouched.
        const int channels = std::min (numChannels, 2);
        inputPeak = outputPeak = 0.0f;
        channelOutputPeak[0] = channelOutputPeak[1] = 0.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            for (int k = 0; k < 8; ++k)
            {
                if (! hasBit (glideMask, k))
                    continue;
                bool all = true;
                for (int j = 0; j < 5; ++j)
                {
                    auto& c = current[(size_t) k][(size_t) j];
                    const auto t = targets.coefficients[(size_t) k][(size_t) j];
                    // Each sample, the coefficient moves 1% of the way left to its target. For
                    // example, from 0 toward 1 it goes 0.01, then 0.0199. It snaps to the target
                    // when within 1e-5, or when the step is too small to change the double.
                    auto n = c + (t - c) * 0.01;
                    if (std::abs (t - n) < 1e-5 || n == c)
                        n = t;
                    c = n;
                    all = all && std::abs (t - c) < 1e-12;
                }
                // After the snap all five values equal their targets exactly, so the glide bit
                // clears on that sample.
                if (all)
                    setBit (glideMask, k, false);
            }

            glide (inputGainNow, targets.inputGain);
            glide (outputGainNow, targets.outputGain);
            glide (polarityNow, targets.phase == 1 ? -1.0f : 1.0f);

            // A change of stereo mode fades the chain out like the bypass, then changes over.
            const float t = targets.bypass == 1 || modePending ? 0.0f : 1.0f;
            // The mix moves 0.00390625 (1/256) per sample, so a full fade between 0 and 1 takes
            // 256 samples.
            if (t > mix)
                mix = std::min (mix + 0.00390625f, t);
            if (t < mix)
                mix = std::max (mix - 0.00390625f, t);
            // The mode changes only once the output is fully dry, so nothing is heard while the
            // delay state is converted.
            if (modePending && mix <= 0.0f)
            {
                // Only sections running on both channels: one running on a single channel keeps
                // its values, and the other channel's stay cleared.
                for (int k = 0; k < 8; ++k)
                {
                    if (! hasBit (live[0], k) || ! hasBit (live[1], k))
                        continue;
                    for (int j = 0; j < 2; ++j)
                    {
                        const double a = state[0][(size_t) k][(size_t) j], b = state[1][(size_t) k][(size_t) j];
                        // midSide still holds the old mode here. Leaving mid/side turns the delays
                        // back into left/right with a+b and a-b. Leaving left/right halves them,
                        // which matches the encode at the input.
                        state[0][(size_t) k][(size_t) j] = midSide == 1 ? a + b : (a + b) * 0.5;
                        state[1][(size_t) k][(size_t) j] = midSide == 1 ? a - b : (a - b) * 0.5;
                    }
                }
                midSide = targets.midSide;
                modePending = false;
            }

            // The sections run in double; gains stay float.
            const float h = polarityNow * inputGainNow;
            double v[2] {};
            for (int c = 0; c < channels; ++c)
            {
                v[c] = (double) in[c][i] * (double) h;
                inputPeak = std::max (inputPeak, std::abs (in[c][i]));
            }

            // Mid/side coding needs two channels; mono input passes uncoded whatever the mode.
            const bool encoded = midSide == 1 && channels == 2;
            if (encoded)
            {
                const double m = (v[0] + v[1]) * 0.5, sd = (v[0] - v[1]) * 0.5;
                v[0] = m;
                v[1] = sd;
            }

            // With no active or fading section, the section pass is skipped and the signal passes
            // unchanged.
            if (activeMask != 0 || fadeMask != 0)
                sectionPass (v, channels);

            if (encoded)
            {
                const double l = v[0] + v[1], r = v[0] - v[1];
                v[0] = l;
                v[1] = r;
            }

            for (int c = 0; c < channels; ++c)
            {
                double wide = v[c] * (double) outputGainNow;
                if (mix < 1.0f)
                    wide = mix <= 0.0f ? (double) in[c][i] : (wide - in[c][i]) * (double) mix + in[c][i];
                const auto y = (float) wide;
                out[c][i] = y;
                outputPeak = std::max (outputPeak, std::abs (y));
                channelOutputPeak[c] = std::max (channelOutputPeak[c], std::abs (y));
            }
        }

        // Delay values that are not finite are cleared after the block.
        for (int c = 0; c < channels; ++c)
            for (int k = 0; k < 8; ++k)
                if (hasBit (activeMask, k))
                    for (auto& z : state[(size_t) c][(size_t) k])
                        if (! std::isfinite (z))
                            state[(size_t) c][(size_t) k] = {};
    }

    // These peaks cover only the last process call, because each call resets them first.
    float inputPeak = 0.0f;
    float outputPeak = 0.0f;
    float channelOutputPeak[2] {};

private:
    static bool hasBit (std::uint32_t m, int k) { return (m >> k) & 1u; }
    static void setBit (std::uint32_t& m, int k, bool on) { m = on ? (m | (1u << k)) : (m & ~(1u << k)); }

    // A float copy of the coefficient glide: it takes 1% of the distance per call and snaps within
    // 1e-5. The n == now test also snaps a step that rounds to no change, so the glide always
    // ends.
    static void glide (float& now, float target)
    {
        if (target != now)
        {
            auto n = now + (target - now) * 0.01f;
            if (std::abs (target - n) < 1e-5f || n == now) // a stalled step snaps too
                n = target;
            now = n;
        }
    }

    // Snaps the section's coefficients to target and clears all its mask bits and both channels'
    // delays.
    void deactivate (int k)
    {
        current[(size_t) k] = targets.coefficients[(size_t) k];
        setBit (glideMask, k, false);
        setBit (fadeMask, k, false);
        setBit (activeMask, k, false);
        setBit (live[0], k, false);
        setBit (live[1], k, false);
        state[0][(size_t) k] = {};
        state[1][(size_t) k] = {};
    }

    // Advances the fades of sections in fadeMask by one sample. It then runs each channel through
    // its live sections in order 0 to 7, in series.
    void sectionPass (double* v, int channels)
    {
        if (fadeMask != 0)
        {
            for (int k = 0; k < 8; ++k)
            {
                if (! hasBit (fadeMask, k))
                    continue;
                bool arrived = true;
                for (int c = 0; c < 2; ++c)
                {
                    auto& p = fadePosition[(size_t) c][(size_t) k];
                    const auto t = fadeTarget[(size_t) c][(size_t) k];
                    // The fade position moves 1/256 toward its target each sample and never
                    // overshoots it.
                    p = t > p ? std::min (p + 0.00390625f, t) : std::max (p - 0.00390625f, t);
                    arrived = arrived && p == t;
                    // Once a channel's fade position reaches 0, that channel stops running the
                    // section and its delays are cleared. When neither channel still runs it, the
                    // section is deactivated.
                    if (p <= 0.0f && hasBit (live[(size_t) c], k))
                    {
                        setBit (live[(size_t) c], k, false);
                        state[(size_t) c][(size_t) k] = {};
                    }
                }
                if (arrived)
                    setBit (fadeMask, k, false);
                if (! hasBit (live[0], k) && ! hasBit (live[1], k))
                    deactivate (k);
            }
        }

        for (int c = 0; c < channels; ++c)
        {
            double x = v[c];
            for (int k = 0; k < 8; ++k)
            {
                if (! hasBit (live[(size_t) c], k))
                    continue;
                const auto& co = current[(size_t) k];
                auto& z = state[(size_t) c][(size_t) k];
                // This is a biquad in transposed direct form II, with the coefficients laid out as
                // b0, b1, b2, a1, a2. The two delay values carry the section's state from one
                // sample to the next.
                const double y = co[0] * x + z[0];
                z[0] = co[1] * x - co[3] * y + z[1];
                z[1] = co[2] * x - co[4] * y;
                const float p = fadePosition[(size_t) c][(size_t) k];
                // While any fade is in progress, output blends dry into wet by position. For
                // example, p = 0.25, x = 1 and y = 3 give 1.5. With no fades, the filtered value
                // is taken as it is.
                if (fadeMask != 0)
                    x = p >= 1.0f ? y : x + (y - x) * (double) p;
                else
                    x = y;
            }
            v[c] = x;
        }
    }

    // Two delay values for each section on each channel; the first index is the channel, the
    // second the section.
    std::array<std::array<std::array<double, 2>, 8>, 2> state {};
    EqSnapshot targets {};
    std::uint32_t lastHash = 0;
    bool startPending = true;
    // Per channel and section: the current fade amount, moving toward its 0 or 1 target.
    std::array<std::array<float, 8>, 2> fadePosition {}, fadeTarget {};
    std::array<std::uint32_t, 2> live {}; // the sections that run, per channel
    // Bit k refers to section k. activeMask marks sections running on either channel, fadeMask
    // those still fading, and glideMask those whose coefficients are still moving.
    std::uint32_t activeMask = 0, fadeMask = 0, glideMask = 0;
    int midSide = 0;
    bool modePending = false;
    float mix = 1.0f, inputGainNow = 1.0f, outputGainNow = 1.0f, polarityNow = 1.0f;
    // The coefficients in use now, which glide toward targets.coefficients one step per sample.
    std::array<std::array<double, 5>, 8> current {};
};
