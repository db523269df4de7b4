#include "Parameters.h"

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
                juce::AudioParameterFloatAttributes().withAutomatable (false).withCategory (definition.category));

        case ParameterKind::continuous:
            break;
    }

    return std::make_unique<juce::AudioParameterFloat> (
        id, definition.name,
        juce::NormalisableRange<float> (definition.minimum, definition.maximum, definition.step, definition.skew,
                                        false),
        definition.defaultValue, juce::AudioParameterFloatAttributes().withLabel (definition.label));
}
