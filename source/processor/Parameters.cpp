#include "Parameters.h"

#include "NumberText.h"

#include <cmath>

namespace
{
/** A host's or a user's text for a value, read as the framework does, past its exponent overflow.
    "nan" reads as no number, like any other text that is not one: the range would let it through,
    and a saved NaN comes back as the default, so the session would sound different on reload. */
float valueFromText (const juce::String& text)
{
    const auto value = NumberText::withReadableExponent (text).getFloatValue();
    return std::isnan (value) ? 0.0f : value;
}
} // namespace

std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParameterDefinition& definition)
{
    const juce::ParameterID id { definition.id, 1 };

    switch (definition.kind)
    {
        case ParameterKind::toggle:
            return std::make_unique<juce::AudioParameterBool> (id, definition.name, false);

        case ParameterKind::meter:
            return std::make_unique<juce::AudioParameterFloat> (
                id, definition.name, juce::NormalisableRange<float> (0.0f, definition.maximum, 0.0f, 1.0f), 0.0f,
                juce::AudioParameterFloatAttributes()
                    .withAutomatable (false)
                    .withCategory (definition.category)
                    .withValueFromStringFunction (valueFromText));

        case ParameterKind::continuous:
            break;
    }

    return std::make_unique<juce::AudioParameterFloat> (
        id, definition.name,
        juce::NormalisableRange<float> (definition.minimum, definition.maximum, definition.step, definition.skew,
                                        false),
        definition.defaultValue,
        juce::AudioParameterFloatAttributes().withLabel (definition.label).withValueFromStringFunction (valueFromText));
}
