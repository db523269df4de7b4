#include "FilterDesign.h"

#include "MatchedDesign.h"
#include "Parameters.h"

#include <cmath>

namespace FilterDesign
{
namespace
{
using Makers = juce::dsp::IIR::ArrayCoefficients<double>;

float usableValue (const juce::AudioProcessorValueTreeState& parameters, int row) noexcept
{
    const auto& definition = ParameterTable::entries[(size_t) row];

    if (const auto* value = parameters.getRawParameterValue (definition.id))
        if (const auto plain = value->load(); std::isfinite (plain))
            return plain;

    return definition.defaultValue;
}

/** The same division the framework's coefficient objects do, so the numbers are bit-identical. */
Coefficients normalise (const std::array<double, 6>& raw) noexcept
{
    const auto a0 = raw[3];
    const auto a0Inverse = a0 != 0.0 ? 1.0 / a0 : 0.0;
    return { raw[0] * a0Inverse, raw[1] * a0Inverse, raw[2] * a0Inverse, raw[4] * a0Inverse, raw[5] * a0Inverse };
}
} // namespace

float decibelsToGain (float decibels) noexcept
{
    return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

float frequencyLimit (double sampleRate) noexcept
{
    return (float) (sampleRate * 0.45);
}

Coefficients designSection (int section, double sampleRate, float frequency, float q, float gainFactor,
                            bool matched) noexcept
{
    if (matched)
        return MatchedDesign::designSection (section, sampleRate, frequency, q, gainFactor);

    switch (section)
    {
        case EqSnapshot::lowCut:
            return normalise (Makers::makeHighPass (sampleRate, frequency));
        case EqSnapshot::highCut:
            return normalise (Makers::makeLowPass (sampleRate, frequency));
        case EqSnapshot::lowShelf:
            return normalise (Makers::makeLowShelf (sampleRate, frequency, q, gainFactor));
        case EqSnapshot::highShelf:
            return normalise (Makers::makeHighShelf (sampleRate, frequency, q, gainFactor));
        default:
            return normalise (Makers::makePeakFilter (sampleRate, frequency, q, gainFactor));
    }
}

SectionInputs readSectionInputs (const juce::AudioProcessorValueTreeState& parameters, int section) noexcept
{
    return sectionInputs (section, [&parameters] (int row) { return usableValue (parameters, row); });
}

Coefficients designSectionFromParameters (const juce::AudioProcessorValueTreeState& parameters, int section,
                                          double sampleRate) noexcept
{
    const auto inputs = readSectionInputs (parameters, section);
    const auto frequency = std::min (frequencyLimit (sampleRate), inputs.frequency);
    const auto matched = usableValue (parameters, ParameterTable::indexOf (ParameterIds::analogMatch)) >= 0.5f;
    return designSection (section, sampleRate, frequency, inputs.q, inputs.gainFactor, matched);
}
} // namespace FilterDesign
