#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

/** Translucent layers filled as opaque rows.

    The software renderer blends a translucent fill pixel by pixel, which costs several times a
    plain fill. Where a layer is one colour per row (a flat colour or a vertical gradient) and
    what lies beneath it is one known opaque colour per row too, the blended result is one
    colour per row as well: filled as opaque rows, it gives the same pixels at a fraction of
    the cost. Nothing is kept between paints; every colour is worked out again each time. */
namespace RowFill
{
/** A translucent layer with one colour per row: a vertical gradient from `top` at y = topY to
    `bottom` at y = bottomY, in the coordinates it is drawn in; a flat colour when both are
    the same. */
struct Layer
{
    Layer (juce::Colour topColour, juce::Colour bottomColour, float topRow = 0.0f, float bottomRow = 1.0f) noexcept
        : top (topColour), bottom (bottomColour), topY (topRow), bottomY (bottomRow)
    {
    }

    juce::Colour top, bottom;
    float topY, bottomY;

    static Layer flat (juce::Colour colour) noexcept { return { colour, colour }; }

    /** The layer in row y blended over the opaque colour `below`, as the renderer's own fill
        would blend it: the gradient in its 256 premultiplied steps. */
    juce::Colour over (juce::Colour below, int y) const noexcept;

private:
    /** The last two blends this layer made. Neighbouring rows mostly repeat a pair of colour
        below and gradient step (the window's scan lines alternate two colours below), so most
        rows reuse one. A layer lives for one paint, so nothing outlives the paint. */
    struct Blend
    {
        juce::uint32 below = 0;
        int step = -1;
        juce::Colour result;
    };

    mutable Blend recent[2];
    mutable int nextSlot = 0;
};

/** True when the context maps each row to whole device rows (no scaling, or by a whole
    number); otherwise a row covers device rows partly and the opaque rows would mix with
    their neighbours, so the layers are drawn translucent as they are. */
bool rowsAreWholeDevicePixels (juce::Graphics& g);

/** Fills a rectangle with elliptical corners (cornerWidth x cornerHeight), given in the
    context's current coordinates, with `layer` over `below`, the opaque colour of each row
    beneath: row y as layer.over (below (y), y). Rows clear of the corners are plain
    rectangles; only the rows beside the corners are clipped to the rounded outline. Partly
    covered pixels at the edges mix the row's colour with what is there, as a translucent fill
    of the same shape would. `hidden` are areas that something drawn later covers with opaque
    pixels; they are left out. Where rows are not whole device pixels, it fills the layer
    translucent instead, and over the hidden areas too. */
void fillRoundedRectangle (juce::Graphics& g, juce::Rectangle<float> area, float cornerWidth, float cornerHeight,
                           const Layer& layer, const std::function<juce::Colour (int)>& below,
                           const juce::RectangleList<int>& hidden = {});

/** fillRoundedRectangle for several areas of one layer over the same `below`, leaving out
    `hidden` as it does. Side by side on the same rows with sides on whole pixels, the rows clear
    of the corners are filled once for all the areas, which gives the same pixels for a fraction
    of the cost; otherwise each area is filled on its own. */
void fillRoundedRectangles (juce::Graphics& g, const std::vector<juce::Rectangle<float>>& areas, float cornerWidth,
                            float cornerHeight, const Layer& layer, const std::function<juce::Colour (int)>& below,
                            const juce::RectangleList<int>& hidden = {});

/** Draws the outline of a rounded rectangle exactly as Graphics::drawRoundedRectangle draws it
    through `transform` (area, corner and thickness in the coordinates that `transform` maps
    to the context's): only the rows beside the corners are filled from the stroked path, and
    the straight sides as rectangles, since an edge table of the whole outline would span every
    row between. Where rows are not whole device pixels, it strokes the outline as it is. */
void drawRoundedRectangle (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, float thickness,
                           const juce::AffineTransform& transform = {});

/** The whole pixels that fillRoundedRectangle certainly covers with opaque rows: the rows clear
    of the corners, between the whole columns inside the edges. */
juce::Rectangle<int> coveredPixels (juce::Rectangle<float> area, float cornerHeight) noexcept;
} // namespace RowFill
