#include "Parameters.h"

#include "NumberText.h"

namespace
{
/** A number parameter whose value text, from a host or typed into the window (the framework's
    attachments read typed text through here too), changes nothing unless it is a finite number:
    the range would clamp an infinity to an end and let a NaN through, and a NaN would then be
    saved and silence the track. */
class NumberParameter final : public juce::AudioParameterFloat
{
public:
    using juce::AudioParameterFloat::AudioParameterFloat;

private:
    float getValueForText (const juce::String& text) const override
    {
        if (const auto number = NumberText::finiteNumber (text))
            return convertTo0to1 ((float) juce::jlimit ((double) range.start, (double) range.end, *number));

        // The current value, read through the base, where it is public.
        return static_cast<const juce::AudioProcessorParameter&> (*this).getValue();
    }
};

/** A parameter whose shortest names are its own short name rather than the start of its name. */
template <typename Base>
class ShortNamed final : public Base
{
public:
    template <typename... Arguments>
    explicit ShortNamed (const char* shortNameToUse, Arguments&&... arguments)
        : Base (std::forward<Arguments> (arguments)...), shortName (shortNameToUse)
    {
    }

    juce::String getName (int maximumStringLength) const override
    {
        if (shortName.isNotEmpty() && maximumStringLength <= shortName.length())
            return shortName.substring (0, maximumStringLength);

        return Base::getName (maximumStringLength);
    }

private:
    const juce::String shortName;
};
} // namespace

std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParameterDefinition& definition)
{
    const juce::ParameterID id { definition.id, definition.versionHint };
    const auto* shortName = definition.shortName != nullptr ? definition.shortName : "";

    switch (definition.kind)
    {
        case ParameterKind::toggle:
            return std::make_unique<ShortNamed<juce::AudioParameterBool>> (shortName, id, definition.name, false);

        case ParameterKind::choice:
            // The first choice is the default.
            return std::make_unique<ShortNamed<juce::AudioParameterChoice>> (
                shortName, id, definition.name, juce::StringArray::fromTokens (definition.choices, "|", ""), 0);

        case ParameterKind::meter:
            return std::make_unique<NumberParameter> (
                id, definition.name, juce::NormalisableRange<float> (0.0f, definition.maximum, 0.0f, 1.0f), 0.0f,
                juce::AudioParameterFloatAttributes().withAutomatable (false).withCategory (definition.category));

        case ParameterKind::continuous:
            break;
    }

    return std::make_unique<NumberParameter> (
        id, definition.name,
        juce::NormalisableRange<float> (definition.minimum, definition.maximum, definition.step, definition.skew,
                                        false),
        definition.defaultValue, juce::AudioParameterFloatAttributes().withLabel (definition.label));
}
