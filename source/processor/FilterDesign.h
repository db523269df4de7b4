#pragma once

#include "Parameters.h"
#include "dsp/EqSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

/** The designs of the eight sections from the parameter values. The audio path
    and the display both use these, so the curve the user sees is the filter the
    user hears. */
namespace FilterDesign
{
/** The shelves' fixed Q: a float constant, not the exact 1/sqrt(2) the cut makers use. */
inline constexpr float shelfQ = 0.7071f;

/** b0, b1, b2, a1, a2, normalised by a0, in double precision. */
using Coefficients = std::array<double, EqSnapshot::numCoefficients>;

/** Linear factor of a gain in decibels: 10^(dB / 20) above -100 dB, otherwise 0. */
float decibelsToGain (float decibels) noexcept;

/** The highest frequency any section is designed at: 0.45 times the rate. */
float frequencyLimit (double sampleRate) noexcept;

/** One section's design with the framework's makers, normalised exactly as its
    coefficient objects normalise, but without allocating: safe on the audio
    thread. The frequency must already be limited. */
Coefficients designSection (int section, double sampleRate, float frequency, float q, float gainFactor) noexcept;

/** What one section's design takes from the parameters. */
struct SectionInputs
{
    float frequency;  // plain value, not yet limited
    float q;          // the band's Q, the shelves' fixed Q, or unused for the cuts
    float gainFactor; // linear; 1 for the cuts
};

/** A section's design inputs from the plain values that plainValue (id) gives. */
template <typename PlainValueById>
SectionInputs sectionInputs (int section, PlainValueById&& plainValue) noexcept
{
    if (section == EqSnapshot::lowCut)
        return { plainValue (ParameterIds::highPass), 0.0f, 1.0f };

    if (section == EqSnapshot::highCut)
        return { plainValue (ParameterIds::lowPass), 0.0f, 1.0f };

    const auto band = (size_t) (section - EqSnapshot::firstBand);
    const auto* qId = ParameterIds::bandQ[band];

    return { plainValue (ParameterIds::bandFreq[band]), qId != nullptr ? plainValue (qId) : shelfQ,
             decibelsToGain (plainValue (ParameterIds::bandGain[band])) };
}

/** Reads a section's design inputs by parameter ID. A value that is not a
    finite number (a host can send one) reads as the parameter's default. */
SectionInputs readSectionInputs (const juce::AudioProcessorValueTreeState& parameters, int section) noexcept;

/** A section designed from the current parameter values at the given rate, with the frequency limit applied. */
Coefficients designSectionFromParameters (const juce::AudioProcessorValueTreeState& parameters, int section,
                                          double sampleRate) noexcept;
} // namespace FilterDesign
