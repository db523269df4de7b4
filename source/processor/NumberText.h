#pragma once

#include <juce_core/juce_core.h>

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
} // namespace NumberText
