#include "display/DisplayGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
namespace Geometry = DisplayGeometry;

TEST (DisplayGeometry, EditorReferenceSize)
{
    const auto plot = Geometry::plotArea (1224.0f, 242.0f);
    EXPECT_EQ (plot, juce::Rectangle<float> (14.0f, 11.0f, 1196.0f, 220.0f)); // x 14 to 1210, y 11 to 231

    EXPECT_EQ (juce::roundToInt (Geometry::xForFrequency (1000.0f, 1224.0f)), 682);
    EXPECT_FLOAT_EQ (Geometry::xForFrequency (20.0f, 1224.0f), 13.0f);
    EXPECT_FLOAT_EQ (Geometry::xForFrequency (22000.0f, 1224.0f), 1211.0f);
    EXPECT_FLOAT_EQ (Geometry::yForGain (0.0f, 242.0f), 121.0f);
    EXPECT_FLOAT_EQ (Geometry::yForGain (12.0f, 242.0f), 47.0f);
    EXPECT_FLOAT_EQ (Geometry::yForGain (-12.0f, 242.0f), 195.0f);
}

TEST (DisplayGeometry, InverseMappingsAndClamping)
{
    for (const auto hz : { 20.0f, 31.5f, 1000.0f, 7777.0f, 22000.0f })
        EXPECT_NEAR (Geometry::frequencyForX (Geometry::xForFrequency (hz, 1224.0f), 1224.0f), hz, hz * 1.0e-5f);

    for (const auto db : { -18.0f, -7.3f, 0.0f, 15.0f, 18.0f })
        EXPECT_NEAR (Geometry::gainForY (Geometry::yForGain (db, 242.0f), 242.0f), db, 1.0e-4f);

    struct Case
    {
        float value, expected;
    };

    // Outside 20 Hz to 22 kHz and +-18 dB everything lands on the ends, also what is not a number.
    for (const auto& c : { Case { 5.0f, 13.0f }, Case { 40000.0f, 1211.0f }, Case { NAN, 13.0f } })
        EXPECT_FLOAT_EQ (Geometry::xForFrequency (c.value, 1224.0f), c.expected) << c.value;
    for (const auto& c : { Case { 30.0f, 10.0f }, Case { -30.0f, 232.0f }, Case { NAN, 232.0f } })
        EXPECT_FLOAT_EQ (Geometry::yForGain (c.value, 242.0f), c.expected) << c.value;
    for (const auto& c : { Case { -50.0f, 20.0f }, Case { 5000.0f, 22000.0f } })
        EXPECT_FLOAT_EQ (Geometry::frequencyForX (c.value, 1224.0f), c.expected) << c.value;
    for (const auto& c : { Case { -50.0f, 18.0f }, Case { 5000.0f, -18.0f } })
        EXPECT_FLOAT_EQ (Geometry::gainForY (c.value, 242.0f), c.expected) << c.value;
}

TEST (DisplayGeometry, ZeroExtentAnswersTheLowerEnd)
{
    // The plot has no width at 26 px and below, and no height at 20 px and below.
    for (const auto extent : { 26.0f, 10.0f, 0.0f })
    {
        EXPECT_EQ (Geometry::frequencyForX (13.0f, extent), 20.0f);
        EXPECT_EQ (Geometry::frequencyForX (100.0f, extent), 20.0f);
        EXPECT_TRUE (std::isfinite (Geometry::xForFrequency (1000.0f, extent)));
    }

    for (const auto extent : { 20.0f, 5.0f, 0.0f })
    {
        EXPECT_EQ (Geometry::gainForY (10.0f, extent), -18.0f);
        EXPECT_EQ (Geometry::gainForY (100.0f, extent), -18.0f);
        EXPECT_TRUE (std::isfinite (Geometry::yForGain (3.0f, extent)));
    }

    EXPECT_EQ (Geometry::plotArea (0.0f, 0.0f).getWidth(), 0.0f);
}

TEST (DisplayGeometry, PressGrabsTheNearestMarkerStrictlyWithin20Pixels)
{
    const std::array<juce::Point<float>, 6> markers {
        { { 100, 100 }, { 100, 100 }, { 200, 100 }, { 300, 100 }, { 400, 100 }, { 500, 100 } }
    };
    struct Case
    {
        juce::Point<float> position;
        int band;
    };

    for (const auto& c : { Case { { 101, 101 }, 0 }, // two markers at one place: the lower band
                           Case { { 215, 100 }, 2 }, Case { { 245, 100 }, -1 }, // 45 px from both neighbours
                           Case { { 280, 100 }, -1 },                           // exactly 20 px away
                           Case { { 281, 100 }, 3 }, Case { { 460, 100 }, -1 } })
        EXPECT_EQ (Geometry::bandAt (markers, c.position), c.band) << c.position.toString();
}

TEST (DisplayGeometry, SampleRateAndAnalyserBins)
{
    EXPECT_EQ (Geometry::displaySampleRate (0.0), 44100.0);
    EXPECT_EQ (Geometry::displaySampleRate (NAN), 44100.0);
    EXPECT_EQ (Geometry::displaySampleRate (32000.0), 32000.0);
    EXPECT_EQ (Geometry::displaySampleRate (96000.0), 96000.0);

    EXPECT_FLOAT_EQ (Geometry::analyserFrequency (0), 20.0f);
    EXPECT_NEAR (Geometry::analyserFrequency (255), 22000.0f, 0.01f);
    EXPECT_FLOAT_EQ (Geometry::curveFrequency (0), 20.0f);
    EXPECT_NEAR (Geometry::curveFrequency (219), 22000.0f, 0.01f);

    // At 44.1 kHz the first 18 points all read bin 1 with a half-width of 1; the last one
    // centres on bin 1022 with the widest window.
    for (int i = 0; i < 18; ++i)
    {
        const auto bins = Geometry::analyserBins (i, 44100.0f);
        EXPECT_EQ (bins.centre, 1) << i;
        EXPECT_EQ (bins.half, 1) << i;
    }

    EXPECT_EQ (Geometry::analyserBins (18, 44100.0f).centre, 2);
    EXPECT_EQ (Geometry::analyserBins (255, 44100.0f).centre, 1022);
    EXPECT_EQ (Geometry::analyserBins (255, 44100.0f).half, 10);

    // The bin positions follow the rate: 1 kHz is bin 46.4 at 44.1 kHz and 21.3 at 96 kHz.
    const auto point = 143;
    EXPECT_NEAR ((float) Geometry::analyserBins (point, 96000.0f).centre,
                 Geometry::analyserFrequency (point) * 2048.0f / 96000.0f, 0.5f);
}

TEST (DisplayGeometry, LegendAndPlacementTagsStandClearOfWhatIsAlreadyThere)
{
    // The legend's swatches and names, "SIDE" the widest at about 22 pixels, inside its box, the
    // box inside the plot in either top corner, right of every gain label, at the smallest and
    // largest sizes.
    for (const auto& [w, h] : { std::pair { 612.0f, 121.0f }, { 1836.0f, 363.0f } })
    {
        for (const auto onTheLeft : { false, true })
        {
            const auto plot = Geometry::plotArea (w, h);
            const auto legend = Geometry::legend (plot, 18.0f, 22.0f, onTheLeft);
            EXPECT_TRUE (plot.contains (legend.box)) << w;
            EXPECT_GT (legend.box.getX(), Geometry::gainLabelArea (Geometry::yForGain (12.0f, h), plot).getRight());

            std::vector<juce::Rectangle<float>> parts { legend.swatches[0], legend.names[0], legend.swatches[1],
                                                        legend.names[1] };
            for (size_t i = 0; i < parts.size(); ++i)
            {
                EXPECT_TRUE (legend.box.contains (parts[i])) << i;
                if (i > 0)
                {
                    EXPECT_LE (parts[i - 1].getRight(), parts[i].getX()) << "left to right, apart: " << i;
                }
            }
        }
    }

    // A tag beside a marker, also at the ends of the axes (+-15 dB are the bands' limits): inside
    // the plot, and clear of the disc (radius 8), the label in it and the Q tag below.
    const auto plot = Geometry::plotArea (612.0f, 121.0f);
    for (const auto& [hz, decibels] :
         { std::pair { 20.0f, 15.0f }, { 1000.0f, 0.0f }, { 22000.0f, 15.0f }, { 22000.0f, -15.0f } })
    {
        const auto centre = Geometry::bandPoint (hz, decibels, 612.0f, 121.0f);
        const auto tag = Geometry::placementTagArea (centre, plot);
        EXPECT_TRUE (plot.contains (tag)) << hz;
        EXPECT_FALSE (tag.intersects (juce::Rectangle<float> (centre.x - 7.0f, centre.y - 6.0f, 14.0f, 12.0f)));
        EXPECT_FALSE (tag.intersects (juce::Rectangle<float> (centre.x - 24.0f, centre.y + 10.5f, 48.0f, 13.0f)));
        const juce::Point<float> nearest (juce::jlimit (tag.getX(), tag.getRight(), centre.x),
                                          juce::jlimit (tag.getY(), tag.getBottom(), centre.y));
        EXPECT_GT (nearest.getDistanceFrom (centre), 8.0f) << hz;
        EXPECT_GE (tag.getHeight(), 10.0f) << "room for a 7.5 pixel letter";
    }
}
} // namespace
