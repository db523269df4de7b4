#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Number text made safe for the framework's number parser, which String::getDoubleValue, the
    parameters' text-to-value conversion and XML attribute values all go through. It keeps a
    decimal exponent in an int, which overflows, undefined behaviour, once the exponent has more
    than nine significant digits: "1e4294967297" reads as 10. Such an exponent can only mean an
    infinity or a zero. */
namespace NumberText
{
/** The text with an exponent of more than nine significant digits written as 999, its sign
    kept, so that the parser reads the infinity or zero it means; any other text unchanged. */
juce::String withReadableExponent (const juce::String& text);

/** The number the text begins with, as the framework's parser reads it past its exponent
    overflow, or nothing when the text does not begin with one or its value is not finite: "nan",
    "inf", "1e4294967297" and "abc" all give nothing. Text after the number, a unit, is ignored.
    Every way a value arrives as text (typed, a host's, a saved state's) goes through this, so
    that text which is not a finite number changes nothing anywhere. */
std::optional<double> finiteNumber (const juce::String& text);
} // namespace NumberText
