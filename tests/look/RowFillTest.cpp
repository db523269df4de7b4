/*
 * Checks RowFill against the framework by painting the same scene twice and comparing pixels.
 * Every test uses paint to lay down opaque rows that change from row to row, then draws either
 * with the framework's own translucent fill or stroke or with RowFill. RowFill is also given
 * rowBelow, the same row function the background was painted with. largestDifference then compares
 * the two images. The cases cover whole and fractional edges, context scales of 1, 2 and 1.5,
 * several areas at once, hidden rectangles and transformed outlines.
 */
#include "look/RowFill.h"
#include "support/Rendering.h"

#include <gtest/gtest.h>

namespace
{
// Sizes are in reference units; paint multiplies them by the context scale to size the image.
constexpr int width = 200;
constexpr int height = 120;

/** Opaque rows that differ from row to row, with a brighter one every fourth, as under the
    window's panels. */
juce::Colour rowBelow (int y)
{
    // The colour is blended by y / height, from 0 on the first row to 119/120 on the last. Rows 0,
    // 4, 8 and so on are brightened by 0.3, so neighbouring rows differ sharply and a fill that
    // blends onto the wrong row shows up.
    const auto colour = juce::Colour (0xFF181C24).interpolatedWith (juce::Colour (0xFF0B0E13), (float) y / height);
    return y % 4 == 0 ? colour.brighter (0.3f) : colour;
}

/** The rows, then the drawing, in a context scaled as a display scales it. */
juce::Image paint (float scale, const std::function<void (juce::Graphics&)>& drawing)
{
    // At scale 1.5 this gives a 300 x 180 image; the final true clears it before any drawing.
    juce::Image image (juce::Image::RGB, juce::roundToInt ((float) width * scale),
                       juce::roundToInt ((float) height * scale), true);
    juce::Graphics g (image);
    // The scale is added before the rows are drawn, so rows are in reference units: at 2 each row
    // covers two device rows, and at 1.5 rows straddle device pixels.
    g.addTransform (juce::AffineTransform::scale (scale));

    for (int y = 0; y < height; ++y)
    {
        g.setColour (rowBelow (y));
        g.fillRect (0, y, width, 1);
    }

    // The drawing runs after the rows, under the same scale.
    drawing (g);
    return image;
}

// Returns the worst channel distance over all pixels. Both images must be the same size, which
// holds when both come from paint at one scale.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    auto largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            largest = std::max (largest, rendering::channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)));
    return largest;
}

TEST (RowFill, RoundedLayersAsOpaqueRowsMatchTheTranslucentFill)
{
    // The gradient runs from a translucent colour (alpha D1) at y 10 to an opaque one at y 100.
    // flat uses a single translucent colour.
    const auto gradient = RowFill::Layer { juce::Colour (0xD11D2632), juce::Colour (0xFF131922), 10.0f, 100.0f };
    const auto flat = RowFill::Layer::flat (juce::Colour (0x520B0E13));

    struct Case
    {
        const char* name;
        juce::Rectangle<float> area;
        float cornerWidth, cornerHeight;
        RowFill::Layer layer;
        float scale;
    };

    // Whole, fractional and tiny areas; the context at 1 and 2 fills rows, at 1.5 it falls back.
    const Case cases[] = {
        { "flat, whole pixels", { 20.0f, 10.0f, 150.0f, 90.0f }, 8.0f, 8.0f, flat, 1.0f },
        { "gradient, fractional edges", { 10.3f, 7.6f, 150.4f, 90.7f }, 5.0f, 3.0f, gradient, 1.0f },
        { "gradient, no corners", { 4.0f, 3.5f, 180.0f, 100.0f }, 0.0f, 0.0f, gradient, 1.0f },
        { "smaller than its corners", { 50.0f, 40.0f, 10.0f, 6.0f }, 8.0f, 8.0f, gradient, 1.0f },
        { "gradient, scale 2", { 10.3f, 7.6f, 150.4f, 90.7f }, 8.0f, 8.0f, gradient, 2.0f },
        { "gradient, scale 1.5", { 10.3f, 7.6f, 150.4f, 90.7f }, 8.0f, 8.0f, gradient, 1.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto translucent = paint (c.scale, [&] (juce::Graphics& g) {
            // This is the reference: the framework's linear gradient from (0, topY) to (0,
            // bottomY), filled through a rounded-rectangle path over the same rows.
            g.setGradientFill ({ c.layer.top, 0.0f, c.layer.topY, c.layer.bottom, 0.0f, c.layer.bottomY, false });
            juce::Path outline;
            outline.addRoundedRectangle (c.area.getX(), c.area.getY(), c.area.getWidth(), c.area.getHeight(),
                                         c.cornerWidth, c.cornerHeight, true, true, true, true);
            g.fillPath (outline);
        });
        const auto rows = paint (c.scale, [&] (juce::Graphics& g) {
            RowFill::fillRoundedRectangle (g, c.area, c.cornerWidth, c.cornerHeight, c.layer, rowBelow);
        });

        // Two levels per channel allow for rounding in the blend.
        EXPECT_LE (largestDifference (translucent, rows), 2);
    }
}

TEST (RowFill, AreasSideBySideFillAsEachWouldOnItsOwn)
{
    // Areas on the same rows with whole-pixel sides share one fill per row; any other set falls
    // back to one area at a time. Either way the pixels are those of the areas filled one by one.
    const auto layer = RowFill::Layer::flat (juce::Colour (0xC7131922));
    // The three areas share their y and height, have whole-pixel sides and leave 8-unit gaps. The
    // fractional set breaks this at x 10.5 and y 20.3.
    const std::vector<juce::Rectangle<float>> sideBySide { { 10.0f, 20.0f, 40.0f, 80.0f },
                                                           { 58.0f, 20.0f, 40.0f, 80.0f },
                                                           { 106.0f, 20.0f, 40.0f, 80.0f } };
    const std::vector<juce::Rectangle<float>> fractional { { 10.5f, 20.0f, 40.0f, 80.0f },
                                                           { 58.0f, 20.3f, 40.0f, 80.0f } };

    for (const auto* areas : { &sideBySide, &fractional })
    {
        for (const auto scale : { 1.0f, 2.0f, 1.5f })
        {
            SCOPED_TRACE ((areas == &sideBySide ? "side by side" : "fractional") + juce::String (" at ") + juce::String (scale));
            const auto together = paint (scale, [&] (juce::Graphics& g) {
                RowFill::fillRoundedRectangles (g, *areas, 3.0f, 3.0f, layer, rowBelow);
            });
            const auto oneByOne = paint (scale, [&] (juce::Graphics& g) {
                for (const auto& area : *areas)
                    RowFill::fillRoundedRectangle (g, area, 3.0f, 3.0f, layer, rowBelow);
            });

            // Unlike the single-area test, filling together must match filling one by one exactly.
            EXPECT_EQ (largestDifference (together, oneByOne), 0);
            // (30, 60) lies inside the first area of both sets. At scale 1.5 it becomes device
            // pixel (45, 90), which is still reference row 60, so an unfilled pixel would equal
            // rowBelow (60).
            EXPECT_NE (together.getPixelAt (juce::roundToInt (30.0f * scale), juce::roundToInt (60.0f * scale)),
                       rowBelow (60))
                << "filled";
        }
    }
}

TEST (RowFill, HiddenPixelsAreLeftForWhatCoversThem)
{
    // One area, areas filled together on the same rows, and areas that fall back to one at a
    // time: each leaves the hidden pixels as they were and fills beside them.
    const auto layer = RowFill::Layer::flat (juce::Colour (0xC7FF0000));
    // Hidden rectangles are in pixels at scale 1. The first lies inside the first area. The second
    // spans x 170 to 190, which falls within the second area of the two-area cases.
    juce::RectangleList<int> hidden;
    hidden.add ({ 60, 30, 40, 20 });
    hidden.add ({ 170, 40, 20, 20 });

    struct Case
    {
        const char* name;
        std::vector<juce::Rectangle<float>> areas;
    };
    const Case cases[] = {
        { "one area", { { 20.0f, 10.0f, 150.0f, 90.0f } } },
        { "side by side", { { 20.0f, 10.0f, 130.0f, 90.0f }, { 160.0f, 10.0f, 40.0f, 90.0f } } },
        { "fractional", { { 20.5f, 10.0f, 130.0f, 90.0f }, { 160.0f, 10.0f, 40.0f, 90.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = paint (1.0f, [&] (juce::Graphics& g) {
            // One area goes through the single-area call and two or more through the batch call,
            // so both take the hidden list.
            if (c.areas.size() == 1)
                RowFill::fillRoundedRectangle (g, c.areas.front(), 8.0f, 8.0f, layer, rowBelow, hidden);
            else
                RowFill::fillRoundedRectangles (g, c.areas, 8.0f, 8.0f, layer, rowBelow, hidden);
        });

        // (70, 40) lies within the first hidden rectangle (60..100, 30..50); (120, 40) is inside
        // the area but outside it.
        EXPECT_EQ (image.getPixelAt (70, 40), rowBelow (40)) << "hidden: left as it was";
        EXPECT_GT (image.getPixelAt (120, 40).getRed(), 150) << "beside it: filled";

        if (c.areas.size() > 1)
        {
            // (175, 50) lies in the second hidden rectangle; (195, 50) is in the second area to
            // its right.
            EXPECT_EQ (image.getPixelAt (175, 50), rowBelow (50)) << "hidden in the second area";
            EXPECT_GT (image.getPixelAt (195, 50).getRed(), 150) << "beside it: filled";
        }
    }
}

TEST (RowFill, RoundedOutlinesMatchTheFrameworksStroke)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<float> area;
        float corner, thickness;
        juce::AffineTransform transform;
        float scale;
    };

    // The editor draws its frames in reference units through its scale, not always the same
    // both ways; at a context scale of 1.5 the outline is stroked as it is.
    const Case cases[] = {
        { "no transform", { 20.0f, 10.0f, 150.0f, 90.0f }, 8.0f, 1.0f, {}, 1.0f },
        { "scaled up", { 12.0f, 6.0f, 100.0f, 60.0f }, 8.0f, 1.0f, juce::AffineTransform::scale (1.5f), 1.0f },
        { "scaled unevenly",
          { 30.0f, 20.0f, 140.0f, 90.0f },
          3.0f,
          1.0f,
          juce::AffineTransform::scale (0.77125f, 0.77105f),
          1.0f },
        { "fractional and thick", { 10.3f, 7.6f, 150.4f, 90.7f }, 5.0f, 2.5f, {}, 1.0f },
        { "corner larger than the sides", { 50.0f, 40.0f, 10.0f, 6.0f }, 8.0f, 1.0f, {}, 1.0f },
        { "scale 2", { 10.3f, 7.6f, 150.4f, 90.7f }, 8.0f, 1.0f, {}, 2.0f },
        { "scale 1.5", { 10.3f, 7.6f, 150.4f, 90.7f }, 8.0f, 1.0f, {}, 1.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto colour = juce::Colour (0x8C37C9E1);
        const auto framework = paint (c.scale, [&] (juce::Graphics& g) {
            // The framework gets the transform on the context, while RowFill receives it as an
            // argument on an untransformed context.
            g.addTransform (c.transform);
            g.setColour (colour);
            g.drawRoundedRectangle (c.area, c.corner, c.thickness);
        });
        const auto split = paint (c.scale, [&] (juce::Graphics& g) {
            g.setColour (colour);
            RowFill::drawRoundedRectangle (g, c.area, c.corner, c.thickness, c.transform);
        });

        // One level per channel covers the rounding differences between the two stroking methods.
        EXPECT_LE (largestDifference (framework, split), 1);
    }
}
} // namespace
