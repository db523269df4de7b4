#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's own drawing pieces, in the reference coordinates its paint scales to the
    window, and the meters' segment rule as pure functions. */
namespace EditorPainting
{
inline const juce::Colour windowTop { 0xFF181C24 };
inline const juce::Colour meterRed { 0xFFE05952 };
inline const juce::Colour meterAmber { 0xFFE8B157 };

/** A meter spans -60 to 0 dB in 24 segments of 2.5 dB. */
inline constexpr int meterSegments = 24;

/** How many segments a level lights, counted from the bottom: (level + 60) / 60 of 24,
    limited to 0 to 24 and rounded with halves to even, so -58.75 dB lights none. */
int litSegments (float levelDb) noexcept;

/** A segment's colour, segment 0 being the lowest: the top two red, the next four amber,
    the rest in the meter's colour; opaque when lit, alpha 28 when not. */
juce::Colour segmentColour (int segment, bool lit, juce::Colour meterColour) noexcept;

/** A titled section panel: raised body, frame, header band, a header line that is drawn in
    the accent colour when active and grey when not, and the centred title. */
void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title, bool active);

/** A segmented level meter showing a level in dB. */
void drawMeter (juce::Graphics& g, juce::Rectangle<float> area, float levelDb, juce::Colour colour);
} // namespace EditorPainting
