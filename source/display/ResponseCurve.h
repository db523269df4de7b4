#pragma once

#include "DisplayGeometry.h"
#include "processor/FilterDesign.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

/** The combined response the display draws, from the same designs as the audio path. */
namespace ResponseCurve
{
/** The lowest level the curve shows, in dB; silence and deeper stop bands sit here. */
inline constexpr float floorDb = -36.0f;

/** The framework's magnitude of one section's design at a frequency (at most half the rate). */
double magnitude (const FilterDesign::Coefficients& design, double frequency, double sampleRate);

/** The level in dB at each of the curve's frequencies for the current parameter values: the
    product of the sections that are switched in, flat while bypassed. Points above half the
    rate are never evaluated; they repeat the last point below it. */
std::array<float, DisplayGeometry::curvePoints> levels (const juce::AudioProcessorValueTreeState& parameters,
                                                        double sampleRate);
} // namespace ResponseCurve
