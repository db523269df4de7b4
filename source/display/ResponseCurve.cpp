/*
 * Computes the curve the display draws from the parameter tree. sectionsOn picks the sections a
 * channel runs: none while bypassed, otherwise those switched in and placed on that channel.
 * levels designs each of those sections with FilterDesign, multiplies their framework magnitudes
 * at every curve frequency, and converts the product to dB, held at floorDb or above.
 * channelsDiffer compares the two channels' lists to decide whether a stereo instance needs two
 * curves. Parameters are read afresh on every call and nothing is kept between calls.
 */
#include "ResponseCurve.h"

#include "dsp/EqSnapshot.h"
#include "processor/Parameters.h"

#include <cmath>
#include <vector>

namespace ResponseCurve
{
namespace
{
// A parameter that is missing counts as off; a switch is on from 0.5 upward, so a stored 1.0 is on
// and 0.0 is off.
bool isOn (const juce::AudioProcessorValueTreeState& parameters, const char* id)
{
    const auto* value = parameters.getRawParameterValue (id);
    return value != nullptr && value->load() >= 0.5f;
}

SectionSwitches sectionSwitches (const juce::AudioProcessorValueTreeState& parameters)
{
    SectionSwitches switches;
    switches.filtersOn = isOn (parameters, ParameterIds::filtersOn);
    switches.highPassOn = isOn (parameters, ParameterIds::highPassOn);
    switches.lowPassOn = isOn (parameters, ParameterIds::lowPassOn);
    switches.eqOn = isOn (parameters, ParameterIds::eqOn);

    for (size_t band = 0; band < switches.bandOn.size(); ++band)
        switches.bandOn[band] = isOn (parameters, ParameterIds::bandOn[band]);

    return switches;
}

/** The framework's coefficient object for a design, whatever its element type: widening to
    double is exact and a0 is 1, so the magnitudes are those of the design itself. */
juce::dsp::IIR::Coefficients<double> toFramework (const FilterDesign::Coefficients& design)
{
    return { (double) design[0], (double) design[1], (double) design[2], 1.0, (double) design[3], (double) design[4] };
}
} // namespace

std::int32_t placementOf (const juce::AudioProcessorValueTreeState& parameters, int section, int numChannels)
{
    // Placement is ignored in mono, so every switched-in section shows on channel 0.
    if (numChannels < 2)
        return bothChannels;

    // Nearest choice, the ends for anything beyond them; a value that is not a number counts as both.
    const auto* value = parameters.getRawParameterValue (ParameterIds::placement[(size_t) section]);
    const auto v = value != nullptr ? value->load() : 0.0f;
    // Example: 0.7 rounds to firstChannel, 1.6 or 5.0 to secondChannel, and 0.2 or -3.0 to
    // bothChannels.
    return v >= 1.5f ? secondChannel : v >= 0.5f ? firstChannel : bothChannels;
}

std::vector<int> sectionsOn (const juce::AudioProcessorValueTreeState& parameters, int channel, int numChannels)
{
    std::vector<int> sections;

    if (isOn (parameters, ParameterIds::bypass))
        return sections;

    const auto switches = sectionSwitches (parameters);

    for (int section = 0; section < EqSnapshot::numSections; ++section)
        if (isSectionOn (switches, section) && isPlacedOn (placementOf (parameters, section, numChannels), channel))
            sections.push_back (section);

    return sections;
}

bool channelsDiffer (const juce::AudioProcessorValueTreeState& parameters, int numChannels)
{
    // Comparing whole lists catches any section that is placed on one channel only; while bypassed
    // both lists are empty, so they match.
    return numChannels >= 2 && sectionsOn (parameters, 0, numChannels) != sectionsOn (parameters, 1, numChannels);
}

double magnitude (const FilterDesign::Coefficients& design, double frequency, double sampleRate)
{
    return toFramework (design).getMagnitudeForFrequency (frequency, sampleRate);
}

std::array<float, DisplayGeometry::curvePoints> levels (const juce::AudioProcessorValueTreeState& parameters,
                                                        double sampleRate, int channel, int numChannels)
{
    std::vector<juce::dsp::IIR::Coefficients<double>> designs;

    for (const auto section : sectionsOn (parameters, channel, numChannels))
        designs.push_back (toFramework (FilterDesign::designSectionFromParameters (parameters, section, sampleRate)));

    const auto nyquist = sampleRate * 0.5;
    std::array<float, DisplayGeometry::curvePoints> result {};

    for (int k = 0; k < DisplayGeometry::curvePoints; ++k)
    {
        const auto frequency = (double) DisplayGeometry::curveFrequency (k);

        // The k > 0 test means the first point is always evaluated, clamped to nyquist below, so
        // later points have a value to repeat. At 44100 Hz the nyquist is 22050, so a point at
        // 24000 Hz copies the point before it.
        if (frequency > nyquist && k > 0)
        {
            result[(size_t) k] = result[(size_t) k - 1];
            continue;
        }

        // With no sections on, the product stays 1, which is 0 dB: a flat curve.
        auto m = 1.0;
        for (const auto& design : designs)
            m *= design.getMagnitudeForFrequency (std::min (frequency, nyquist), sampleRate);

        // Written so that a magnitude that is not a number also lands on the floor.
        const auto level = (float) m > 0.0f ? 20.0f * std::log10 ((float) m) : floorDb;
        // Example: m = 0.01 gives -40 dB, which is raised to -36; m = 0 goes straight to floorDb,
        // so log10 (0) is never taken.
        result[(size_t) k] = level >= floorDb ? level : floorDb;
    }

    return result;
}
} // namespace ResponseCurve
