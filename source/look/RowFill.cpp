#include "RowFill.h"

#include <algorithm>
#include <cmath>

namespace RowFill
{
namespace
{
juce::Colour blendedOver (juce::Colour below, juce::PixelARGB layer) noexcept
{
    juce::PixelRGB pixel;
    pixel.set (below.getPixelARGB());
    pixel.blend (layer);
    return { pixel.getRed(), pixel.getGreen(), pixel.getBlue() };
}

/** Fills the rows y = firstRow to endRow - 1 across [left, right) with colourOfRow (y), within
    the current clip. For whole device pixels only. */
void fillRows (juce::Graphics& g, int firstRow, int endRow, float left, float right,
               const std::function<juce::Colour (int)>& colourOfRow)
{
    if (firstRow >= endRow)
        return;

    // A gradient changes colour only every few rows: neighbouring rows of one colour are one
    // rectangle, so that the renderer walks its clip once for them all.
    auto start = firstRow;
    auto colour = colourOfRow (firstRow);

    for (int y = firstRow + 1; y <= endRow; ++y)
    {
        const auto next = y < endRow ? colourOfRow (y) : colour;

        if (y == endRow || next != colour)
        {
            g.setColour (colour);
            g.fillRect (juce::Rectangle<float> (left, (float) start, right - left, (float) (y - start)));
            start = y;
            colour = next;
        }
    }
}
} // namespace

juce::Colour Layer::over (juce::Colour below, int y) const noexcept
{
    // The renderer's table: step i of 256 lies i * 256 / 255 of the way, between premultiplied
    // ends, and row y takes the step its top edge falls in.
    const auto flat = top == bottom;
    const auto step =
        flat ? 0 : juce::jlimit (0, 255, (int) std::floor ((((float) y - topY) / (bottomY - topY)) * 256.0f));
    const auto belowArgb = below.getARGB();

    for (const auto& blend : recent)
        if (blend.step == step && blend.below == belowArgb)
            return blend.result;

    auto pixel = top.getPixelARGB();
    if (! flat)
        pixel.tween (bottom.getPixelARGB(), (juce::uint32) ((step << 8) / 255));

    auto& slot = recent[nextSlot];
    nextSlot = 1 - nextSlot;
    slot = { belowArgb, step, blendedOver (below, pixel) };
    return slot.result;
}

bool rowsAreWholeDevicePixels (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    return scale >= 1.0f && scale == std::floor (scale);
}

void drawRoundedRectangle (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, float thickness,
                           const juce::AffineTransform& transform)
{
    juce::Path outline;
    outline.addRoundedRectangle (area, cornerSize);

    // The stroke is made in the area's own coordinates, flattened for the device's scale, as
    // the context would make it.
    auto accuracy = 1.0f;
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (transform);
        accuracy = g.getInternalContext().getPhysicalPixelScaleFactor();
    }

    juce::Path stroke;
    juce::PathStrokeType (thickness).createStrokedPath (stroke, outline, {}, accuracy);

    // The bands below are whole rows of the context's own coordinates.
    if (! rowsAreWholeDevicePixels (g) || area.isEmpty())
    {
        g.fillPath (stroke, transform);
        return;
    }

    stroke.applyTransform (transform);

    const auto window = area.transformedBy (transform);
    const auto halfWidth = 0.5f * thickness * std::abs (transform.mat00);
    const auto halfHeight = 0.5f * thickness * std::abs (transform.mat11);
    const auto corner = juce::jmin (cornerSize, 0.5f * area.getWidth(), 0.5f * area.getHeight());
    const auto left = (int) std::floor (window.getX() - halfWidth) - 1;
    const auto right = (int) std::ceil (window.getRight() + halfWidth) + 1;
    const auto topEnd = (int) std::ceil (window.getY() + corner * std::abs (transform.mat11) + halfHeight);
    const auto bottomStart =
        std::max (topEnd, (int) std::floor (window.getBottom() - corner * std::abs (transform.mat11) - halfHeight));

    for (const auto& band : { juce::Rectangle<int>::leftTopRightBottom (
                                  left, (int) std::floor (window.getY() - halfHeight) - 1, right, topEnd),
                              juce::Rectangle<int>::leftTopRightBottom (
                                  left, bottomStart, right, (int) std::ceil (window.getBottom() + halfHeight) + 1) })
    {
        const juce::Graphics::ScopedSaveState bandState (g);
        g.reduceClipRegion (band);
        g.fillPath (stroke);
    }

    const auto sideHeight = (float) (bottomStart - topEnd);
    g.fillRect (juce::Rectangle<float> (window.getX() - halfWidth, (float) topEnd, 2.0f * halfWidth, sideHeight));
    g.fillRect (juce::Rectangle<float> (window.getRight() - halfWidth, (float) topEnd, 2.0f * halfWidth, sideHeight));
}

juce::Rectangle<int> coveredPixels (juce::Rectangle<float> area, float cornerHeight) noexcept
{
    const auto left = (int) std::ceil (area.getX());
    const auto top = (int) std::ceil (area.getY() + cornerHeight);
    const auto right = (int) std::floor (area.getRight());
    const auto bottom = (int) std::floor (area.getBottom() - cornerHeight);
    return right > left && bottom > top ? juce::Rectangle<int> (left, top, right - left, bottom - top)
                                        : juce::Rectangle<int>();
}


namespace
{
/** The rows a rounded rectangle covers: [first, end), of which [plainStart, plainEnd) are clear
    of its corners. */
struct Rows
{
    int first, plainStart, plainEnd, end;
};

Rows rowsOf (juce::Rectangle<float> area, float cornerHeight) noexcept
{
    const auto first = (int) std::floor (area.getY());
    const auto end = (int) std::ceil (area.getBottom());
    const auto plainStart = juce::jlimit (first, end, (int) std::ceil (area.getY() + cornerHeight));
    return { first, plainStart, juce::jlimit (plainStart, end, (int) std::floor (area.getBottom() - cornerHeight)),
             end };
}

/** The rows [from, to) beside the corners, each clipped to the rounded outline. */
void fillBesideCorners (juce::Graphics& g, juce::Rectangle<float> area, const juce::Path& outline, int from, int to,
                        const Layer& layer, const std::function<juce::Colour (int)>& below)
{
    if (from >= to)
        return;

    const auto left = (int) std::floor (area.getX()) - 1;
    const auto right = (int) std::ceil (area.getRight()) + 1;

    const juce::Graphics::ScopedSaveState state (g);
    // These rows first, so that the outline's edge table is built for them only.
    g.reduceClipRegion (juce::Rectangle<int> (left, from, right - left, to - from));
    g.reduceClipRegion (outline);

    for (int y = from; y < to; ++y)
    {
        g.setColour (layer.over (below (y), y));
        g.fillRect (juce::Rectangle<float> ((float) left, (float) y, (float) (right - left), 1.0f));
    }
}

juce::Path roundedOutline (juce::Rectangle<float> area, float cornerWidth, float cornerHeight)
{
    juce::Path outline;
    outline.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), cornerWidth, cornerHeight,
                                 true, true, true, true);
    return outline;
}
} // namespace

void fillRoundedRectangle (juce::Graphics& g, juce::Rectangle<float> area, float cornerWidth, float cornerHeight,
                           const Layer& layer, const std::function<juce::Colour (int)>& below,
                           const juce::RectangleList<int>& hidden)
{
    if (area.isEmpty())
        return;

    const auto outline = roundedOutline (area, cornerWidth, cornerHeight);

    if (! rowsAreWholeDevicePixels (g))
    {
        if (layer.top == layer.bottom)
            g.setColour (layer.top);
        else
            g.setGradientFill (
                juce::ColourGradient (layer.top, 0.0f, layer.topY, layer.bottom, 0.0f, layer.bottomY, false));
        g.fillPath (outline);
        return;
    }

    // Only the clip's pieces inside the area stay: each row's fill walks them all.
    const juce::Graphics::ScopedSaveState hiddenState (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer().expanded (1));
    for (const auto& r : hidden)
        g.excludeClipRegion (r);

    const auto rows = rowsOf (area, cornerHeight);
    fillBesideCorners (g, area, outline, rows.first, rows.plainStart, layer, below);
    fillRows (g, rows.plainStart, rows.plainEnd, area.getX(), area.getRight(),
              [&] (int y) { return layer.over (below (y), y); });
    fillBesideCorners (g, area, outline, rows.plainEnd, rows.end, layer, below);
}

void fillRoundedRectangles (juce::Graphics& g, const std::vector<juce::Rectangle<float>>& areas, float cornerWidth,
                            float cornerHeight, const Layer& layer, const std::function<juce::Colour (int)>& below,
                            const juce::RectangleList<int>& hidden)
{
    if (areas.empty())
        return;

    const auto first = areas.front();
    const auto sideBySideOnWholePixels = std::all_of (areas.begin(), areas.end(), [first] (auto a) {
        return a.getY() == first.getY() && a.getBottom() == first.getBottom() && ! a.isEmpty()
               && a.getX() == std::floor (a.getX()) && a.getRight() == std::floor (a.getRight());
    });

    if (areas.size() == 1 || ! sideBySideOnWholePixels || ! rowsAreWholeDevicePixels (g))
    {
        for (const auto& area : areas)
            fillRoundedRectangle (g, area, cornerWidth, cornerHeight, layer, below, hidden);
        return;
    }

    const juce::Graphics::ScopedSaveState hiddenState (g);
    for (const auto& r : hidden)
        g.excludeClipRegion (r);

    // The rows beside the corners area by area; the plain rows of all the areas as one fill per
    // row, clipped to the areas, so that each row's colour is worked out and filled once.
    const auto rows = rowsOf (first, cornerHeight);
    juce::RectangleList<int> plain;
    auto left = first.getX();
    auto right = first.getRight();

    for (const auto& area : areas)
    {
        const auto outline = roundedOutline (area, cornerWidth, cornerHeight);
        fillBesideCorners (g, area, outline, rows.first, rows.plainStart, layer, below);
        fillBesideCorners (g, area, outline, rows.plainEnd, rows.end, layer, below);

        plain.addWithoutMerging (juce::Rectangle<int>::leftTopRightBottom (
            (int) area.getX(), rows.plainStart, (int) area.getRight(), rows.plainEnd));
        left = std::min (left, area.getX());
        right = std::max (right, area.getRight());
    }

    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (plain);
    fillRows (g, rows.plainStart, rows.plainEnd, left, right, [&] (int y) { return layer.over (below (y), y); });
}
} // namespace RowFill
