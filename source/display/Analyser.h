#pragma once

#include "DisplayGeometry.h"

#include <array>

/** The analyser's arithmetic as functions of their inputs: from the magnitudes of a windowed
    transform to each point's level, the smoothing across points, and how the shown levels
    follow a new measurement or decay when no audio arrives. */
namespace Analyser
{
using Levels = std::array<float, DisplayGeometry::analyserPoints>;

/** The level every point starts at and decays to, dB. */
inline constexpr float silenceDb = -100.0f;

/** Level in dB of an amplitude, floored at silenceDb; anything that is not a positive finite
    number reads as silence too, so one bad sample cannot stick in the smoothed trace. */
float amplitudeToDb (float amplitude) noexcept;

/** Each point's level in dB from the magnitudes of one fftSize-point transform (bins 0 to
    fftSize / 2) at `sampleRate`: a raised-cosine weighted mean power over the point's bins,
    plus 12 dB. Points above half the rate have no bins and repeat the point below. */
Levels pointLevels (const float* magnitudes, float sampleRate) noexcept;

/** Neighbouring points weighted 1-4-6-4-1; the two points at each end stay as they are. */
Levels smoothAcrossPoints (const Levels& levels) noexcept;

/** The shown levels moved towards a new measurement: 0.3 of the way where it is higher,
    0.07 where it is lower, so rises show quickly and falls slowly. */
void follow (Levels& shown, const Levels& measured) noexcept;

/** One tick without audio: the shown levels move 0.2 of the way to silence, and those within
    0.1 dB of it reach it. */
void decay (Levels& shown) noexcept;
} // namespace Analyser
