#include "NumberText.h"

#include <cmath>

juce::String NumberText::withReadableExponent (const juce::String& text)
{
    // The parser's own reading: whitespace, a sign, digits with at most one point, then an
    // exponent marker, a sign, and digits of which leading zeros do not count.
    auto p = text.getCharPointer().findEndOfWhitespace();

    if (*p == '+' || *p == '-')
        ++p;

    for (auto pointSeen = false; p.isDigit() || (*p == '.' && ! pointSeen); ++p)
        pointSeen = pointSeen || *p == '.';

    if (*p != 'e' && *p != 'E')
        return text;

    ++p;
    if (*p == '+' || *p == '-')
        ++p;

    const auto digitsStart = p;
    while (*p == '0')
        ++p;

    auto significantDigits = 0;
    for (; p.isDigit(); ++p)
        ++significantDigits;

    if (significantDigits <= 9)
        return text;

    return juce::String (text.getCharPointer(), digitsStart) + "999" + juce::String (p);
}

std::optional<double> NumberText::finiteNumber (const juce::String& text)
{
    // The parser reads "nan" and "inf" as numbers, and any other text as 0: a digit must come first.
    auto p = text.getCharPointer().findEndOfWhitespace();

    if (*p == '+' || *p == '-')
        ++p;

    if (*p == '.')
        ++p;

    if (! p.isDigit())
        return std::nullopt;

    const auto value = withReadableExponent (text).getDoubleValue();
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}
