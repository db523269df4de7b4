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
    thread. The frequency must already be limited. With `matched`, the design that
    follows the same analog prototype up to the top of the band instead (MatchedDesign). */
Coefficients designSection (int section, double sampleRate, float frequency, float q, float gainFactor,
                            bool matched = false) noexcept;

/** What one section's design takes from the parameters. */
struct SectionInputs
{
    float frequency;  // plain value, not yet limited
    float q;          // the band's Q, the shelves' fixed Q, or unused for the cuts
    float gainFactor; // linear; 1 for the cuts
};

/** Where a section's design inputs sit in the parameter table; -1 where it has none. */
struct SectionSources
{
    int frequency, q, gain;
};

constexpr SectionSources sourcesOf (int section)
{
    using ParameterTable::indexOf;

    if (section == EqSnapshot::lowCut)
        return { indexOf (ParameterIds::highPass), -1, -1 };

    if (section == EqSnapshot::highCut)
        return { indexOf (ParameterIds::lowPass), -1, -1 };

    const auto band = (size_t) (section - EqSnapshot::firstBand);
    const auto* qId = ParameterIds::bandQ[band];
    return { indexOf (ParameterIds::bandFreq[band]), qId != nullptr ? indexOf (qId) : -1,
             indexOf (ParameterIds::bandGain[band]) };
}

inline constexpr std::array<SectionSources, EqSnapshot::numSections> sectionSources {
    sourcesOf (0), sourcesOf (1), sourcesOf (2), sourcesOf (3),
    sourcesOf (4), sourcesOf (5), sourcesOf (6), sourcesOf (7),
};

/** A section's design inputs from the plain values that plainValueAt (row) gives
    for rows of the parameter table. */
template <typename PlainValueAt>
SectionInputs sectionInputs (int section, PlainValueAt&& plainValueAt) noexcept
{
    const auto& sources = sectionSources[(size_t) section];
    const auto isCut = section < EqSnapshot::firstBand;

    return { plainValueAt (sources.frequency), sources.q >= 0 ? plainValueAt (sources.q) : (isCut ? 0.0f : shelfQ),
             sources.gain >= 0 ? decibelsToGain (plainValueAt (sources.gain)) : 1.0f };
}

inline bool operator== (const SectionInputs& a, const SectionInputs& b) noexcept
{
    return a.frequency == b.frequency && a.q == b.q && a.gainFactor == b.gainFactor;
}

/** Reads a section's design inputs by parameter ID. A value that is not a
    finite number (a host can send one) reads as the parameter's default. */
SectionInputs readSectionInputs (const juce::AudioProcessorValueTreeState& parameters, int section) noexcept;

/** A section designed from the current parameter values at the given rate, with the frequency limit applied. */
Coefficients designSectionFromParameters (const juce::AudioProcessorValueTreeState& parameters, int section,
                                          double sampleRate) noexcept;
} // namespace FilterDesign
