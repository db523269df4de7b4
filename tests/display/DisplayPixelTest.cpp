#include "DisplayTestHelpers.h"
#include "display/ResponseCurve.h"
#include "look/RVEQPalette.h"
#include "support/Rendering.h"
#include "support/RepaintRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace testing_helpers;
using display_testing::Sine;
namespace Id = ParameterIds;

namespace
{
constexpr int width = 1224;
constexpr int height = 242;

juce::Image renderDisplay (RVEQDisplay& display)
{
    display.setSize (width, height);
    return rendering::render (display);
}

using Settings = std::vector<std::pair<const char*, float>>;

void apply (RVEQAudioProcessor& processor, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        setPlainValue (processor, id, value);
}

/** How many pixels differ by more than `levels` in a channel. */
int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int levels = 0)
{
    auto differing = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            differing += rendering::channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > levels ? 1 : 0;
    return differing;
}

/** The row of the brightest pixel of a column between the plot's top and bottom edges. */
int brightestRow (const juce::Image& image, int x, int top = 11, int bottom = 231)
{
    auto best = top;
    for (int y = top; y < bottom; ++y)
        if (image.getPixelAt (x, y).getPerceivedBrightness() > image.getPixelAt (x, best).getPerceivedBrightness())
            best = y;
    return best;
}

TEST (DisplayPixels, ZeroDecibelLineLiesOnRow121)
{
    // A low cut at 500 Hz pulls the curve down to the floor on the left, clearing the middle rows.
    RVEQAudioProcessor processor;
    for (const auto& [id, value] :
         { std::pair { Id::filtersOn, 1.0f }, { Id::highPassOn, 1.0f }, { Id::highPass, 500.0f } })
        setPlainValue (processor, id, value);
    RVEQDisplay display (processor);
    const auto image = renderDisplay (display);

    for (const auto x : { 60, 120 })
    {
        const auto line = image.getPixelAt (x, 121).getPerceivedBrightness();
        EXPECT_GT (line, image.getPixelAt (x, 119).getPerceivedBrightness() + 0.04f) << x;
        EXPECT_GT (line, image.getPixelAt (x, 123).getPerceivedBrightness() + 0.04f) << x;
        EXPECT_LT (rendering::channelDistance (image.getPixelAt (x, 119), image.getPixelAt (x, 123)), 4) << x;
    }

    // The +12 dB line is fainter than the 0 dB one.
    EXPECT_GT (image.getPixelAt (60, 121).getPerceivedBrightness(), image.getPixelAt (60, 47).getPerceivedBrightness());
    EXPECT_GT (image.getPixelAt (60, 47).getPerceivedBrightness(), image.getPixelAt (60, 45).getPerceivedBrightness());
}

TEST (DisplayPixels, GainLabelsStandOnTheirLinesAtEverySize)
{
    // The display's sizes in the smallest, the reference and the largest window; no audio and
    // every section off, so only the grid and the flat curve along 0 dB are drawn.
    for (const auto& size : { std::pair { 612, 121 }, { 1224, 242 }, { 1836, 363 } })
    {
        const auto w = size.first, h = size.second; // a lambda below takes them, which it may not from a binding
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));
        RVEQAudioProcessor processor;
        RVEQDisplay display (processor);
        display.setSize (w, h);
        const auto image = rendering::render (display);
        const auto plot = DisplayGeometry::plotArea ((float) w, (float) h);
        const auto left = (int) plot.getX();
        const auto ground = image.getPixelAt (left + 30, 0).getPerceivedBrightness();

        // Text is far brighter than the plot behind it: the rows of a label's glyphs.
        const auto textRows = [&] (int from, int to) {
            std::vector<int> rows;
            for (int y = std::max (from, 0); y < std::min (to, h); ++y)
                for (int x = left; x < left + 28; ++x)
                    if (image.getPixelAt (x, y).getPerceivedBrightness() > 0.3f)
                    {
                        rows.push_back (y);
                        break;
                    }
            return rows;
        };

        for (const auto decibels : { 12, 6, -6, -12 })
        {
            SCOPED_TRACE (decibels);
            const auto line = juce::roundToInt (display.yForGain ((float) decibels));
            const auto above = textRows (line - 12, line);
            ASSERT_FALSE (above.empty()) << "no label above the line at row " << line;
            EXPECT_GE (above.back(), line - 3) << "the label floats above its line";
            EXPECT_GE (above.size(), 5u) << "too small to read";
            EXPECT_TRUE (textRows (line + 1, line + 6).empty()) << "the label reaches below its line";
        }

        EXPECT_LT (ground, 0.3f);
    }
}

TEST (DisplayPixels, MarkerBodiesWhenOnAndOff)
{
    RVEQAudioProcessor processor;
    setPlainValue (processor, Id::lowFreq, 100.0f);
    setPlainValue (processor, Id::lowGain, 6.0f);
    RVEQDisplay display (processor);
    display.setSize (width, height);
    const auto p = display.bandPoint (0);

    // Above the label, inside both the filled body and the ring's hole.
    const auto probeX = (int) std::floor (p.x);
    const auto probeY = (int) std::floor (p.y - 4.0f);

    const auto off = renderDisplay (display).getPixelAt (probeX, probeY);
    EXPECT_LT (rendering::channelDistance (off, RVEQPalette::background), 3) << "a ring around the dark backdrop";

    setPlainValue (processor, Id::lowOn, 1.0f);
    const auto on = renderDisplay (display).getPixelAt (probeX, probeY);
    EXPECT_LT (rendering::channelDistance (on, juce::Colour (0xFF69DDFF)), 3) << "the band colour, a little brighter";

    // The labels and Q tags are drawn in bold, which must still produce ink.
    const auto image = renderDisplay (display);
    const auto lowMid = display.bandPoint (1);
    EXPECT_GT (
        rendering::inkPixels (
            image, juce::Rectangle<float> (lowMid.x - 24.0f, lowMid.y + 10.5f, 48.0f, 13.0f).toNearestInt(), 100),
        5);
    EXPECT_GT (rendering::inkPixels (
                   image, juce::Rectangle<float> (lowMid.x - 7.0f, lowMid.y - 6.0f, 14.0f, 12.0f).toNearestInt(), 100),
               5);

    // The "1k" label under the grid.
    EXPECT_GT (rendering::inkPixels (image, { 670, 220, 24, 10 }, 70), 5);
}

TEST (DisplayPixels, CurvePassesThroughItsPointsAtTheProcessorsRate)
{
    for (const auto rate : { 44100.0, 32000.0 })
    {
        SCOPED_TRACE (rate);
        RVEQAudioProcessor processor;
        display_testing::prepare (processor, rate);
        for (const auto& [id, value] : { std::pair { Id::eqOn, 1.0f },
                                         { Id::highMidOn, 1.0f },
                                         { Id::highMidFreq, 9000.0f },
                                         { Id::highMidGain, 12.0f },
                                         { Id::highMidQ, 0.5f } })
            setPlainValue (processor, id, value);

        RVEQDisplay display (processor);
        const auto image = renderDisplay (display);
        const auto levels = ResponseCurve::levels (processor.getParameterTree(), rate, 0, 2);
        const auto otherLevels =
            ResponseCurve::levels (processor.getParameterTree(), rate == 32000.0 ? 44100.0 : 32000.0, 0, 2);

        // Curve vertices right of the marker (10, 12 and 14 kHz), where the two rates' designs
        // lie several pixels apart.
        for (const auto k : { 195, 200, 205 })
        {
            const auto x = display.xForFrequency (DisplayGeometry::curveFrequency (k));
            const auto y = display.yForGain (levels[(size_t) k]);
            EXPECT_NEAR (brightestRow (image, (int) x), y, 1.5f) << k;
        }

        EXPECT_GT (std::abs (display.yForGain (levels[205]) - display.yForGain (otherLevels[205])), 4.0f);
    }
}

TEST (DisplayPixels, SpectrumTraceStandsAtItsLevel)
{
    // The trace maps -90 to -12 dB onto the plot, from its bottom edge (231) to its top (11):
    // silence settles at -88 dB, two 78ths of the plot above the bottom; a quiet tone's peak
    // stands at its own level; a loud one's is held at the top.
    constexpr auto bottom = 231.0f;
    constexpr auto top = 11.0f;

    for (const auto amplitude : { 0.0f, 0.01f, 0.9f })
    {
        SCOPED_TRACE (amplitude);
        RVEQAudioProcessor processor;
        display_testing::prepare (processor, 48000.0);
        RVEQDisplay display (processor);
        Sine tone { 300.0, amplitude };
        display_testing::feedAndTick (processor, display, tone, 48000.0, 80);

        // 300 Hz lies clear of the frequency lines and their labels.
        const auto point = display_testing::nearestAnalyserPoint (300.0f);
        const auto level = juce::jlimit (-90.0f, -12.0f, display.getSpectrumDb()[(size_t) point]);
        const auto expected = bottom + (level + 90.0f) * (top - bottom) / 78.0f;
        const auto image = renderDisplay (display);
        const auto x = juce::roundToInt (display.xForFrequency (DisplayGeometry::analyserFrequency (point)));

        // Away from the response curve's line at 0 dB (row 121), which is brighter.
        ASSERT_GT (std::abs (expected - 121.0f), 8.0f);
        const auto row = brightestRow (image, x, std::max (0, juce::roundToInt (expected) - 6),
                                       std::min (height, juce::roundToInt (expected) + 7));
        EXPECT_NEAR ((float) row, expected, 1.0f) << "level " << level;
    }
}

TEST (DisplayPixels, SizesBelowTheMarginsStillDraw)
{
    // Far below any window's size, but a host may lay it out so for a moment: no plot area, a
    // line of pixels, one pixel. It paints its own ground there and asserts nothing.
    RVEQAudioProcessor processor;
    setPlainValue (processor, Id::eqOn, 1.0f);
    setPlainValue (processor, Id::mid1On, 1.0f);
    RVEQDisplay display (processor);
    Sine silence { 1000.0, 0.0f };
    display_testing::feedAndTick (processor, display, silence, 44100.0, 3);

    for (const auto& [w, h] : { std::pair { 28, 22 }, { 20, 10 }, { 300, 1 }, { 1, 1 } })
    {
        display.setSize (w, h);
        const auto image = rendering::render (display);
        if (w * h > 1) // one pixel is all frame edge, which may round away
        {
            EXPECT_GE (rendering::channelDistance (image.getPixelAt (w / 2, h / 2), rendering::ground), 10)
                << w << " x " << h << ": nothing painted";
        }
    }
}

TEST (DisplayPixels, OverABackdropTheSamePixelsAsDrawnOverIt)
{
    RVEQAudioProcessor processor;
    display_testing::prepare (processor, 48000.0);
    for (const auto* id : { Id::eqOn, Id::filtersOn, Id::highPassOn, Id::lowOn, Id::mid1On, Id::highOn })
        setPlainValue (processor, id, 1.0f);
    setPlainValue (processor, Id::mid1Gain, 9.0f);

    RVEQDisplay display (processor);
    display.setSize (width, height);
    Sine tone { 2000.0, 0.3f };
    display_testing::feedAndTick (processor, display, tone, 48000.0, 20);

    // Rows of one colour each, a brighter one every fourth, as on the window's panel.
    const auto backdrop = [] (int y) {
        const auto colour = RVEQPalette::panelRaised.interpolatedWith (RVEQPalette::panel, (float) y / height);
        return y % 4 == 0 ? colour.brighter (0.2f) : colour;
    };

    auto paintOver = [&] (juce::Colour underOpaquePixels) {
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::Graphics g (image);
        for (int y = 0; y < height; ++y)
        {
            g.setColour (backdrop (y));
            g.fillRect (0, y, width, 1);
        }

        // What the display says it covers need not be painted: anything there must vanish.
        g.setColour (underOpaquePixels);
        g.fillRect (display.getOpaquePixels());
        display.paint (g);
        return image;
    };

    const auto overIt = paintOver ({});
    display.setBackdrop (backdrop);
    EXPECT_FALSE (display.getOpaquePixels().isEmpty());
    const auto withBackdrop = paintOver (juce::Colours::magenta);

    auto largest = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            largest = std::max (largest,
                                rendering::channelDistance (overIt.getPixelAt (x, y), withBackdrop.getPixelAt (x, y)));

    EXPECT_LE (largest, 2);
}

TEST (DisplayPixels, PlacementsThatLeaveTheChannelsAlikeChangeNoPixel)
{
    // Several sections in; the reference has every placement on both channels, as the display
    // was drawn before there were placements.
    const Settings sections { { Id::filtersOn, 1 }, { Id::highPassOn, 1 },  { Id::highPass, 60 }, { Id::eqOn, 1 },
                              { Id::lowOn, 1 },     { Id::lowGain, -6 },    { Id::mid1On, 1 },    { Id::mid1Gain, 6 },
                              { Id::mid2On, 1 },    { Id::mid2Freq, 3000 }, { Id::mid2Gain, -9 }, { Id::highOn, 1 },
                              { Id::highGain, 4 } };

    const auto render = [&] (int numChannels, const Settings& changes) {
        RVEQAudioProcessor processor;
        EXPECT_TRUE (setLayout (processor, numChannels));
        apply (processor, sections);
        apply (processor, changes);
        RVEQDisplay display (processor);
        return renderDisplay (display);
    };

    const auto reference = render (2, {});

    struct Case
    {
        const char* name;
        int numChannels;
        Settings changes;
    };

    const Case cases[] = {
        { "mid / side, every placement on both", 2, { { Id::stereoMode, 1 } } },
        { "a switched-out high cut on one channel", 2, { { Id::highCutPlacement, 1 } } },
        { "a mono instance, which ignores placement",
          1,
          { { Id::stereoMode, 1 }, { Id::lowCutPlacement, 2 }, { Id::lowPlacement, 1 }, { Id::mid1Placement, 2 } } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (differingPixels (render (c.numChannels, c.changes), reference, { 0, 0, width, height }), 0)
            << c.name;
}

TEST (DisplayPixels, ABandOnTheRightDrawsTheSecondCurveAndLeavesTheFirstAsItWas)
{
    // Mid 1, +12 dB at 1 kHz, on the right channel only; beside it the same band switched out,
    // which leaves the one flat curve that the left channel's should still be.
    const Settings band {
        { Id::eqOn, 1 }, { Id::mid1Freq, 1000 }, { Id::mid1Gain, 12 }, { Id::mid1Q, 1 }, { Id::mid1Placement, 2 }
    };
    RVEQAudioProcessor placed, flat;
    apply (placed, band);
    apply (flat, band);
    setPlainValue (placed, Id::mid1On, 1.0f);

    RVEQDisplay placedView (placed), flatView (flat);
    const auto image = renderDisplay (placedView);
    const auto reference = renderDisplay (flatView);
    const auto right = ResponseCurve::levels (placed.getParameterTree(), 44100.0, 1, 2);
    const auto marker = placedView.bandPoint (2);

    // The band's own column, under its marker, and columns about 33 pixels either side, clear of
    // the marker and its tags, where the right channel's curve stands some 10 dB up.
    for (const auto k : { 116, 122, 128 })
    {
        SCOPED_TRACE (k);
        const auto x = juce::roundToInt (placedView.xForFrequency (DisplayGeometry::curveFrequency (k)));
        const auto secondY = juce::roundToInt (placedView.yForGain (right[(size_t) k]));
        const auto besideMarker = std::abs ((float) x - marker.x) > 26.0f;
        ASSERT_GT (right[(size_t) k], 6.0f);

        // Everything but the second curve is as in the flat display: the first curve on row 121,
        // its glow and its area.
        for (int y = 0; y < height; ++y)
        {
            const auto underMarker = ! besideMarker && (float) y > marker.y - 18.0f && (float) y < marker.y + 26.0f;
            if (std::abs (y - secondY) <= 5 || underMarker)
                continue;

            ASSERT_LE (rendering::channelDistance (image.getPixelAt (x, y), reference.getPixelAt (x, y)), 1)
                << "row " << y;
        }

        if (! besideMarker)
            continue;

        // The second curve: dashes of a light, neutral colour where the flat display is dark.
        auto found = false;
        for (int dx = -3; dx <= 3; ++dx)
            for (int y = secondY - 3; y <= secondY + 3; ++y)
            {
                const auto c = image.getPixelAt (x + dx, y);
                found = found
                        || (rendering::channelDistance (c, reference.getPixelAt (x + dx, y)) > 60
                            && std::abs (c.getRed() - c.getBlue()) < 40);
            }

        EXPECT_TRUE (found) << "no second curve near row " << secondY;
    }
}

TEST (DisplayPixels, TheLegendNamesTheChannelsOnlyWhileTheirCurvesDiffer)
{
    struct Case
    {
        const char* name;
        int numChannels;
        Settings changes;
        bool legend;
    };

    const Case cases[] = {
        { "both channels alike", 2, {}, false },
        { "mid 1 on the right", 2, { { Id::mid1Placement, 2 } }, true },
        { "mid 1 on the mid", 2, { { Id::stereoMode, 1 }, { Id::mid1Placement, 1 } }, true },
        { "a switched-out band on the left", 2, { { Id::mid2Placement, 1 } }, false },
        { "a mono instance", 1, { { Id::mid1Placement, 2 } }, false },
    };

    // The smallest, the reference and the largest window's display.
    for (const auto& [w, h] : { std::pair { 612, 121 }, { 1224, 242 }, { 1836, 363 } })
    {
        std::vector<int> leftmostInk;

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (w) + " x " + juce::String (h));
            RVEQAudioProcessor processor;
            ASSERT_TRUE (setLayout (processor, c.numChannels));
            apply (processor, { { Id::eqOn, 1 }, { Id::mid1On, 1 }, { Id::mid1Gain, 6 } });
            apply (processor, c.changes);
            RVEQDisplay display (processor);
            display.setSize (w, h);
            const auto image = rendering::render (display);

            // The plot's top right corner, where only faint grid lines lie otherwise.
            const auto plot = DisplayGeometry::plotArea ((float) w, (float) h).toNearestInt();
            const juce::Rectangle<int> corner (plot.getRight() - 130, plot.getY() + 1, 128, 16);
            const auto ink = rendering::inkPixels (image, corner, 70);

            if (! c.legend)
            {
                EXPECT_EQ (ink, 0);
                continue;
            }

            EXPECT_GT (ink, 30);

            // Its names stand in rows enough to read.
            auto rows = 0;
            for (int y = corner.getY(); y < corner.getBottom(); ++y)
                rows += rendering::inkPixels (image, corner.withY (y).withHeight (1), 100) > 0 ? 1 : 0;
            EXPECT_GE (rows, 5);

            for (int x = corner.getX(); x < corner.getRight(); ++x)
                if (rendering::inkPixels (image, corner.withX (x).withWidth (1), 70) > 0)
                {
                    leftmostInk.push_back (x);
                    break;
                }
        }

        // "MID" and "SIDE" take more room than "L" and "R".
        ASSERT_EQ (leftmostInk.size(), 2u);
        EXPECT_LT (leftmostInk[1], leftmostInk[0] - 10);
    }
}

TEST (DisplayPixels, TheLegendMakesWayForAMarkerInItsCorner)
{
    // A high shelf turned up at the top of the axis sits in the top right corner: the legend
    // moves to the top left, right of the gain labels.
    RVEQAudioProcessor processor;
    apply (processor, { { Id::eqOn, 1 },
                        { Id::highOn, 1 },
                        { Id::highFreq, 20000 },
                        { Id::highGain, 15 },
                        { Id::highPlacement, 2 } });

    for (const auto& [w, h] : { std::pair { 612, 121 }, { 1224, 242 } })
    {
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));
        RVEQDisplay display (processor);
        display.setSize (w, h);
        const auto marker = display.bandPoint (5);
        const auto legend = display.legendLayout().box;
        EXPECT_FALSE (legend.intersects (juce::Rectangle<float> (marker.x - 8.0f, marker.y - 8.0f, 16.0f, 16.0f)));
        EXPECT_FALSE (legend.intersects (display.placementTagArea (5)));

        const auto plot = DisplayGeometry::plotArea ((float) w, (float) h).toNearestInt();
        const juce::Rectangle<int> topLeft (plot.getX() + 30, plot.getY() + 2, 120, 14);
        EXPECT_GT (rendering::inkPixels (rendering::render (display), topLeft, 70), 30);
    }
}

TEST (DisplayPixels, AOneChannelBandsMarkerCarriesATagBesideItsLabel)
{
    struct Case
    {
        const char* name;
        int numChannels;
        Settings changes;
        bool tag;
    };

    const Case cases[] = {
        { "on both channels", 2, {}, false },
        { "on the right", 2, { { Id::mid1Placement, 2 } }, true },
        { "on the side", 2, { { Id::stereoMode, 1 }, { Id::mid1Placement, 2 } }, true },
        { "in a mono instance", 1, { { Id::mid1Placement, 2 } }, false },
    };

    // At 0 dB the curves lie on row 121, below the tag.
    for (const auto& [w, h] : { std::pair { 612, 121 }, { 1224, 242 } })
    {
        juce::Image untagged;

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (w) + " x " + juce::String (h));
            RVEQAudioProcessor processor;
            ASSERT_TRUE (setLayout (processor, c.numChannels));
            apply (processor, { { Id::eqOn, 1 }, { Id::mid1On, 1 }, { Id::mid1Freq, 1000 } });
            apply (processor, c.changes);
            RVEQDisplay display (processor);
            display.setSize (w, h);
            const auto image = rendering::render (display);
            const auto marker = display.bandPoint (2);

            const auto tagInk = rendering::inkPixels (image, display.placementTagArea (2).toNearestInt(), 100);
            if (c.tag)
            {
                EXPECT_GT (tagInk, 5);
            }
            else
            {
                EXPECT_EQ (tagInk, 0);
            }

            // The band's label inside the marker is untouched by it.
            if (! untagged.isValid())
                untagged = image;
            const juce::Rectangle<float> label (marker.x - 7.0f, marker.y - 6.0f, 14.0f, 12.0f);
            EXPECT_EQ (differingPixels (image, untagged, label.toNearestInt()), 0);
        }
    }
}

TEST (DisplayPixels, WhileBothCurvesShowPaintsOfWhatMovedMatchAWholePaint)
{
    // The display as the window holds it, over its backdrop; a value the curves or the markers
    // draw repaints it whole once, and a tone moving the trace over the legend and a tag repaints
    // only round the trace, which must come out as a whole paint does. A text cut by a repaint's
    // edge would come out a few levels off at its glyphs' edges, so texts are repainted whole.
    RVEQAudioProcessor processor;
    display_testing::prepare (processor, 48000.0);
    apply (processor, { { Id::eqOn, 1 }, { Id::mid1On, 1 }, { Id::mid1Freq, 1000 }, { Id::mid1Gain, 9 } });

    RVEQDisplay display (processor);
    display.setSize (width, height);
    display.setBackdrop ([] (int y) { return RVEQPalette::panel.brighter (y % 4 == 0 ? 0.2f : 0.0f); });
    RepaintRecorder recorder (display);
    const auto whole = display.getLocalBounds();

    for (int i = 0; i < 20; ++i)
        display.timerCallback();
    recorder.take();

    // The placement, the mode and the number of channels each change what is drawn.
    const auto change = [&] (const juce::String& what, const std::function<void()>& make) {
        SCOPED_TRACE (what);
        make();
        display.timerCallback();
        EXPECT_EQ (recorder.take().getBounds(), whole);
        display.timerCallback();
        EXPECT_TRUE (recorder.take().isEmpty()) << "a still display repaints nothing";
    };

    change ("placement", [&] { setPlainValue (processor, Id::mid1Placement, 2.0f); });
    change ("mode", [&] { setPlainValue (processor, Id::stereoMode, 1.0f); });
    change ("mono", [&] { setLayout (processor, 1); });
    change ("stereo again", [&] { setLayout (processor, 2); });

    const auto legend = display.legendLayout().box.getSmallestIntegerContainer();
    const auto tag = display.placementTagArea (2).getSmallestIntegerContainer();
    auto legendRepaints = 0, tagRepaints = 0;

    auto screen = rendering::render (display);
    Sine tone;
    for (int i = 0; i < 40; ++i)
    {
        SCOPED_TRACE (i);
        tone.frequency = i % 2 == 0 ? 1000.0 : 16000.0;
        tone.amplitude = 0.5f;
        display_testing::feedAndTick (processor, display, tone, 48000.0);

        const auto areas = recorder.take();
        ASSERT_FALSE (areas.containsRectangle (whole)) << "the trace alone moved";
        for (const auto& area : areas)
        {
            for (const auto& [text, repaints] : { std::pair { legend, &legendRepaints }, { tag, &tagRepaints } })
            {
                if (area.intersects (text))
                {
                    EXPECT_TRUE (area.contains (text)) << area.toString() << " cuts " << text.toString();
                    ++*repaints;
                }
            }
        }

        {
            juce::Graphics g (screen);
            g.reduceClipRegion (areas);
            display.paintEntireComponent (g, false);
        }

        // A pixel only partly covered at a repaint's edge may round a few levels apart.
        ASSERT_EQ (differingPixels (screen, rendering::render (display), whole, 4), 0);
    }

    EXPECT_GT (legendRepaints, 5) << "the trace must cross the legend for this to mean anything";
    EXPECT_GT (tagRepaints, 5) << "and the tag";
}
} // namespace
