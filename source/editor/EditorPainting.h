#pragma once

#include "look/RowFill.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

/** The editor's own drawing pieces, in the reference coordinates its paint scales to the
    window, and the meters' segment rule as pure functions.

    Everything the window paints under its children is a vertical gradient or a flat colour, so
    each window row of the background, of a panel or of a card has one colour, known without
    reading pixels back: the translucent panels and cards are filled as opaque rows of their
    colour blended over what lies below (see RowFill). */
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

/** The window's background in window row y of a window `height` rows high: a gradient from
    windowTop to the palette's background, with a faint scan line in every fourth row. */
juce::Colour backgroundRow (int y, int height) noexcept;

/** A panel's body over the panel's area in window pixels: a vertical gradient from the raised
    panel colour at alpha 209 at its top to the opaque panel colour at its bottom. */
RowFill::Layer panelBody (juce::Rectangle<float> windowArea) noexcept;

/** A column card's translucent body. */
inline const juce::Colour cardColour { 0xC7131922 };

/** A titled section panel, `area` in reference units drawn through `toWindow`: its body and
    header band filled as opaque rows over `below`, the opaque colour of each window row under
    the panel; its frame; its header line, accent when active and grey when not; and its
    centred title. `hidden` are window areas on the panel that something drawn later covers
    with opaque pixels, which the body need not fill. */
void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title, bool active,
                const juce::AffineTransform& toWindow, const std::function<juce::Colour (int)>& below,
                const juce::RectangleList<int>& hidden = {});

/** The bodies of panels that lie on the same rows, as drawPanel fills each: filled together,
    one fill per row for them all where their sides fall on whole pixels. */
void fillPanelBodies (juce::Graphics& g, const std::vector<juce::Rectangle<float>>& areas,
                      const juce::AffineTransform& toWindow, const std::function<juce::Colour (int)>& below,
                      const juce::RectangleList<int>& hidden = {});

/** What drawPanel draws over the panel's body: its frame, header band, header line and title. */
void drawPanelFace (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title, bool active,
                    const juce::AffineTransform& toWindow, const std::function<juce::Colour (int)>& below);

/** A segmented level meter showing a level in dB. */
void drawMeter (juce::Graphics& g, juce::Rectangle<float> area, float levelDb, juce::Colour colour);
} // namespace EditorPainting
