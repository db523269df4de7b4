#pragma once

#include "EqSnapshot.h"

#include <array>

/** How fast the engine moves between settings. The per-sample code and the vector
    chain both read these, and must agree to the bit. */
namespace EngineConstants
{
/** The fraction of the remaining distance that a gain, the polarity or a coefficient moves each sample. */
inline constexpr double glideFraction = 0.01;

/** A gliding value this close to its target takes the target. */
inline constexpr double snapDistance = 1.0e-5;

/** A coefficient this close to its target needs no glide. */
inline constexpr double coefficientTolerance = 1.0e-12;

/** A switched section fades in or out over this many samples. */
inline constexpr int sectionFadeSamples = 256;
inline constexpr float sectionFadeStep = 1.0f / (float) sectionFadeSamples;

/** The bypass crossfades between the chain and the untouched input over this many samples. */
inline constexpr int bypassFadeSamples = 256;
inline constexpr float bypassFadeStep = 1.0f / (float) bypassFadeSamples;

/** A section that passes its input through unchanged. */
inline constexpr std::array<double, EqSnapshot::numCoefficients> passThrough { 1.0, 0.0, 0.0, 0.0, 0.0 };
} // namespace EngineConstants
