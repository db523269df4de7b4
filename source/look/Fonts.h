#pragma once

#include <juce_graphics/juce_graphics.h>

/** Fonts built the same way on JUCE 7 and 8. */
namespace Fonts
{
/** A font from a typeface name, a height and style flags; an empty name means the
    framework's default sans-serif. JUCE 7 has no FontOptions, and there a bold font
    with an empty name matches no face on Linux, so its text would be invisible. */
inline juce::Font make (const juce::String& typefaceName, float height, int styleFlags)
{
    const auto name = typefaceName.isEmpty() ? juce::Font::getDefaultSansSerifFontName() : typefaceName;
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (name, height, styleFlags));
#else
    return juce::Font (name, height, styleFlags);
#endif
}

/** The default typeface in bold, the style of every caption and readout. */
inline juce::Font bold (float height)
{
    return make ({}, height, juce::Font::bold);
}

/** The default typeface, plain. */
inline juce::Font plain (float height)
{
    return make ({}, height, juce::Font::plain);
}
} // namespace Fonts
