#pragma once

#include <juce_graphics/juce_graphics.h>

/** The plug-in's fonts: DejaVu Sans, compiled in, so that the window looks the same whatever
    fonts a machine has (the framework's default sans-serif differs from one to the next). */
namespace Fonts
{
/** The compiled-in typeface, regular or bold: made once, on first use, and shared. */
juce::Typeface::Ptr typeface (bool bold);

/** A font of a typeface at a height, built the same way on JUCE 7 and 8. */
juce::Font withTypeface (const juce::Typeface::Ptr& typeface, float height);

/** The typeface in bold, the style of every caption and readout. */
inline juce::Font bold (float height)
{
    return withTypeface (typeface (true), height);
}

/** The typeface, regular. */
inline juce::Font plain (float height)
{
    return withTypeface (typeface (false), height);
}
} // namespace Fonts
