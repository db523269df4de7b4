/*
 * Turns one transform's magnitudes into per-point dB levels, then smooths them across neighbouring
 * points. The shown levels are then moved towards that measurement with follow, or towards silence
 * with decay when no audio arrives. Every function works on fixed-size Levels arrays and keeps no
 * state of its own.
 */
#include "Analyser.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace Analyser
{
float amplitudeToDb (float amplitude) noexcept
{
    return std::isfinite (amplitude) && amplitude > 0.0f ? std::max (20.0f * std::log10 (amplitude), silenceDb)
                                                          : silenceDb;
}

Levels pointLevels (const float* magnitudes, float sampleRate) noexcept
{
    constexpr auto size = DisplayGeometry::fftSize;
    const auto nyquist = sampleRate * 0.5f;
    Levels levels {};

    for (int i = 0; i < DisplayGeometry::analyserPoints; ++i)
    {
        // Point 0 is always measured, so copying from i - 1 never reads before the array.
        if (i > 0 && DisplayGeometry::analyserFrequency (i) > nyquist)
        {
            levels[(size_t) i] = levels[(size_t) i - 1];
            continue;
        }

        const auto bins = DisplayGeometry::analyserBins (i, sampleRate);
        auto sumPower = 0.0f;
        auto sumWeight = 0.0f;

        for (int j = -bins.half; j <= bins.half; ++j)
        {
            const auto bin = juce::jlimit (1, size / 2 - 1, bins.centre + j);
            // Weights fall from 1 at the centre towards 0; with half = 1 they are 0.5, 1 and 0.5.
            const auto weight =
                0.5f
                + 0.5f * std::cos (juce::MathConstants<float>::pi * (float) std::abs (j) / (float) (bins.half + 1));
            const auto amplitude = magnitudes[bin] / (float) size;
            sumPower += amplitude * amplitude * weight;
            sumWeight += weight;
        }

        levels[(size_t) i] = amplitudeToDb (std::sqrt (sumPower / std::max (sumWeight, 0.0001f))) + 12.0f;
    }

    return levels;
}

Levels smoothAcrossPoints (const Levels& levels) noexcept
{
    auto smoothed = levels;
    // Reads only the unsmoothed input; the weights sum to 16, so 0.0625 keeps a flat run flat.
    for (size_t i = 2; i + 2 < levels.size(); ++i)
        smoothed[i] = (levels[i - 2] + 4.0f * levels[i - 1] + 6.0f * levels[i] + 4.0f * levels[i + 1] + levels[i + 2])
                    * 0.0625f;
    return smoothed;
}

void follow (Levels& shown, const Levels& measured) noexcept
{
    for (size_t i = 0; i < shown.size(); ++i)
    {
        const auto level = shown[i];
        // Shown -60 dB with -40 measured gives -54; with -80 measured it gives -61.4.
        shown[i] = level + (measured[i] - level) * (measured[i] > level ? 0.3f : 0.07f);
    }
}

void decay (Levels& shown) noexcept
{
    for (auto& level : shown)
    {
        level += (silenceDb - level) * 0.2f;

        // Without this snap the level would only approach silenceDb and never reach it.
        if (level < silenceDb + 0.1f)
            level = silenceDb;
    }
}
} // namespace Analyser
