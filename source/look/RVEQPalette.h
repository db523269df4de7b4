#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The named colours shared by the editor, the display and the look-and-feel. */
namespace RVEQPalette
{
inline const juce::Colour background { 0xFF0B0E13 };
inline const juce::Colour panel { 0xFF131922 };
inline const juce::Colour panelRaised { 0xFF1D2632 };
inline const juce::Colour outline { 0xFF475769 };
inline const juce::Colour textDim { 0xFF808C99 };
inline const juce::Colour text { 0xFFE0E6EC };
inline const juce::Colour accent { 0xFF37C9E1 };
inline const juce::Colour white { 0xFFFFFFFF };

/** One identifying colour per band, in band order: low, low mid, mid 1, mid 2, high mid, high. */
inline const std::array<juce::Colour, 6> bandColours { juce::Colour (0xFF53D9FF), juce::Colour (0xFF54E6AD),
                                                       juce::Colour (0xFF63CDFF), juce::Colour (0xFFB78BFF),
                                                       juce::Colour (0xFFFF9F5A), juce::Colour (0xFFFF6B8A) };
} // namespace RVEQPalette
