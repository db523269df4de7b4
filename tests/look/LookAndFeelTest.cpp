#include "look/Fonts.h"
#include "look/RVEQLookAndFeel.h"
#include "look/RVEQPalette.h"
#include "support/Rendering.h"

#include <gtest/gtest.h>

namespace
{
TEST (ValueBoxText, FormatsFollowTheSliderName)
{
    struct Case
    {
        const char* name;
        double value;
        const char* text;
    };

    const Case cases[] = {
        { "GAIN", -3.46, "-3.5 dB" },    { "GAIN", -0.04, "-0.0 dB" },
        { "GAIN", 15.0, "15.0 dB" },     { "FREQ", 250.0, "250 Hz" },
        { "FREQ", 999.6, "1000 Hz" },    { "FREQ", 20.5, "20 Hz" }, // halves to even
        { "FREQ", 1000.0, "1.0 kHz" },   { "FREQ", 1500.0, "1.5 kHz" },
        { "FREQ", 9999.96, "10.0 kHz" }, { "FREQ", 12000.0, "12.0 kHz" },
        { "FREQ", 12345.0, "12.3 kHz" }, { "FREQ", 22000.0, "22.0 kHz" },
        { "Q", 0.9, "Q 0.90" },          { "Q", 10.0, "Q 10.00" },
        { "Gain", 2.0, "Q 2.00" }, // letter case counts
        { "", 0.2, "Q 0.20" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (valueBoxText (c.name, c.value), juce::String (c.text)) << c.name << " " << c.value;
}

/** A switch drawn by the look-and-feel alone, with the given flags, over the ground. */
juce::Image drawSwitch (RVEQLookAndFeel& lookAndFeel, const juce::String& text, bool on, bool highlighted, bool down,
                        int width = 42, int height = 22)
{
    juce::ToggleButton button (text);
    button.setSize (width, height);
    button.setToggleState (on, juce::dontSendNotification);
    return rendering::draw (width, height,
                            [&] (juce::Graphics& g) { lookAndFeel.drawToggleButton (g, button, highlighted, down); });
}

TEST (LookAndFeel, PressingCountsOnlyWhenOnAndHoveringOnlyWhenOff)
{
    RVEQLookAndFeel lookAndFeel;

    // A point of the fill away from the caption and the frame.
    auto fill = [&] (bool on, bool highlighted, bool down) {
        return drawSwitch (lookAndFeel, "BYPASS", on, highlighted, down, 110, 30).getPixelAt (6, 6);
    };

    const auto onPlain = fill (true, false, false);
    const auto offPlain = fill (false, false, false);

    EXPECT_NE (fill (true, false, true), onPlain) << "pressing a lit switch shows";
    EXPECT_EQ (fill (true, true, false), onPlain) << "hovering a lit switch does not";
    EXPECT_NE (fill (false, true, false), offPlain) << "hovering a dark switch shows";
    EXPECT_EQ (fill (false, false, true), offPlain) << "pressing a dark switch does not";
    EXPECT_GT (onPlain.getBlue(), offPlain.getBlue()) << "lit switches are tinted with the accent";
}

TEST (LookAndFeel, IndicatorDotAndCaptions)
{
    RVEQLookAndFeel lookAndFeel;

    // The dot's centre, at (9, 11) for a 42 x 22 switch.
    EXPECT_EQ (drawSwitch (lookAndFeel, "IN", true, false, false).getPixelAt (8, 10), juce::Colour (0xFF6AD7E8));
    const auto offDot = drawSwitch (lookAndFeel, "IN", false, false, false).getPixelAt (8, 10);
    EXPECT_LT (offDot.getBrightness(), 0.5f);

    // Only exactly "IN" makes an indicator: other spellings are plain captions with no dot.
    for (const auto* text : { "in", "IN " })
    {
        const auto image = drawSwitch (lookAndFeel, text, true, false, false);
        EXPECT_GT (rendering::channelDistance (image.getPixelAt (8, 10), juce::Colour (0xFF6AD7E8)), 100) << text;
    }

    // Every caption font is bold and must actually produce ink.
    EXPECT_GT (rendering::inkPixels (drawSwitch (lookAndFeel, "IN", true, false, false), { 14, 4, 26, 14 }, 120), 4);
    EXPECT_GT (rendering::inkPixels (drawSwitch (lookAndFeel, "IN", false, false, false), { 14, 4, 26, 14 }, 120), 4);
    EXPECT_GT (rendering::inkPixels (drawSwitch (lookAndFeel, "FILTERS IN", false, false, false, 104, 30),
                                     { 10, 6, 84, 18 }, 120),
               10);
}

TEST (LookAndFeel, AnIndicatorShowsItsWholeWordAtEverySize)
{
    // The cut filters' switches are 21 to 63 pixels wide, the bands' 28 to 84, between the
    // smallest and the largest window.
    const auto word = Fonts::bold (8.0f).getStringWidthFloat ("IN");

    for (const auto width : { 21, 24, 28, 32, 42, 56, 63, 84 })
    {
        SCOPED_TRACE (width);
        const juce::Rectangle<float> box (1.0f, 1.0f, (float) width - 2.0f, 9.0f);
        const auto layout = indicatorLayout (box, word);
        EXPECT_GE (layout.word.getWidth(), word);
        EXPECT_LE (layout.word.getRight(), box.getRight() + 0.01f);
        EXPECT_LE (layout.dotX + 5.0f, layout.word.getCentreX() - word / 2.0f) << "the dot runs into the word";

        if (width >= 42)
        {
            EXPECT_EQ (layout.dotX, 6.5f) << "a roomy switch keeps its look";
        }
    }

    // At the smallest size the word's second letter shows: ink in the right half of its box.
    RVEQLookAndFeel lookAndFeel;
    const auto image = drawSwitch (lookAndFeel, "IN", false, false, false, 21, 11);
    const auto layout = indicatorLayout ({ 1.0f, 1.0f, 19.0f, 9.0f }, word);
    const auto middle = (int) layout.word.getCentreX();
    EXPECT_GT (rendering::inkPixels (image, { middle + 1, 2, 20 - middle - 1, 8 }, 120), 3);
}

TEST (LookAndFeel, ValueBoxesShowTheirBandColourOnlyWhileActive)
{
    RVEQLookAndFeel lookAndFeel;
    const auto bandColour = RVEQPalette::bandColours[3];

    auto drawBox = [&] (const juce::var& active) {
        juce::Slider slider (juce::Slider::LinearBar, juce::Slider::NoTextBox);
        slider.setName ("GAIN");
        slider.setRange (-15.0, 15.0, 0.1);
        slider.setValue (-3.5);
        slider.setColour (juce::Slider::rotarySliderFillColourId, bandColour);
        if (! active.isVoid())
            slider.getProperties().set ("bandActive", active);
        return rendering::draw (132, 34, [&] (juce::Graphics& g) {
            lookAndFeel.drawLinearSlider (g, 0, 0, 132, 34, 0.0f, 0.0f, 0.0f, juce::Slider::LinearBar, slider);
        });
    };

    const auto missing = drawBox ({});
    const auto inactive = drawBox (false);
    const auto active = drawBox (true);

    // The frame runs along the box's edge, one pixel in.
    const juce::Point<int> frame (1, 17);
    EXPECT_EQ (missing.getPixelAt (frame.x, frame.y), inactive.getPixelAt (frame.x, frame.y));
    EXPECT_GT (active.getPixelAt (frame.x, frame.y).getBlue(), inactive.getPixelAt (frame.x, frame.y).getBlue() + 20);

    // The readout is drawn, in either state.
    EXPECT_GT (rendering::inkPixels (inactive, { 4, 4, 124, 26 }, 60), 20);
    EXPECT_GT (rendering::inkPixels (active, { 4, 4, 124, 26 }, 60), 20);
}

TEST (LookAndFeel, KnobsDrawTheirValueArcAndTinyOnesStillShowATrack)
{
    RVEQLookAndFeel lookAndFeel;
    const auto fill = RVEQPalette::bandColours[4];

    auto drawKnob = [&] (int size, float position) {
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setColour (juce::Slider::rotarySliderFillColourId, fill);
        return rendering::draw (size, size, [&] (juce::Graphics& g) {
            lookAndFeel.drawRotarySlider (g, 0, 0, size, size, position, juce::MathConstants<float>::pi * 1.25f,
                                          juce::MathConstants<float>::pi * 2.75f, slider);
        });
    };

    // At 104 px the arc (radius r + 3 = 46) passes straight left of the centre an eighth of a
    // turn after its start; a knob at its end has reached that point, one at its start has not.
    const auto full = drawKnob (104, 1.0f).getPixelAt (52 - 46, 52);
    const auto empty = drawKnob (104, 0.0f).getPixelAt (52 - 46, 52);
    EXPECT_LT (rendering::channelDistance (full, fill), 40);
    EXPECT_GT (rendering::channelDistance (empty, fill), 100);

    // Under 18 px the body is gone, but the track is drawn around the centre.
    EXPECT_GT (rendering::inkPixels (drawKnob (14, 0.5f), { 0, 0, 14, 14 }, 20), 0);
}
} // namespace

TEST (Fonts, BoldIsHeavierThanPlain)
{
    // The two compiled-in faces, each where it belongs: bold text puts down clearly more ink.
    auto ink = [] (const juce::Font& font) {
        const auto image = rendering::draw (200, 30, [&] (juce::Graphics& g) {
            g.setColour (juce::Colours::white);
            g.setFont (font);
            g.drawText ("FILTERS IN 12.3 kHz", 0, 0, 200, 30, juce::Justification::centred, false);
        });
        return rendering::inkPixels (image, image.getBounds(), 100);
    };

    EXPECT_GT (ink (Fonts::plain (14.0f)), 50);
    EXPECT_GT (ink (Fonts::bold (14.0f)), ink (Fonts::plain (14.0f)) * 5 / 4);
}
