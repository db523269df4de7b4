#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The readout of a value box: the slider's name picks the format ("GAIN", "FREQ",
    anything else is a Q), compared with letter case. */
juce::String valueBoxText (const juce::String& sliderName, double value);

/** Where an indicator switch ("IN") draws its 5-pixel dot and its word, in a `box` of the
    switch: the dot 6.5 pixels in and the word in the rest from 13 pixels in, centred; where the
    word (`wordWidth` wide) would not fit there, the dot moves to the box's edge and the word
    follows it closely, so that a small switch shows the whole word. */
struct IndicatorLayout
{
    float dotX;
    juce::Rectangle<float> word;
};

IndicatorLayout indicatorLayout (juce::Rectangle<float> box, float wordWidth) noexcept;

/** The plug-in's own style for knobs, value boxes (linear sliders drawn as a framed
    readout) and switches; everything else is the framework's, drawn in the plug-in's own
    typeface. Keeps no state. */
class RVEQLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    RVEQLookAndFeel();

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    /** Draws a value box; the positions and the style are not used. */
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;

    /** A switch; the text "IN" makes it an indicator with a dot. */
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    /** The compiled-in typeface (look/Fonts.h) for every font, bold or regular as the font is. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    // The framework's text in the compiled-in typeface: its cache asks only the default
    // look-and-feel for typefaces, never this one, so each font it draws with is swapped here.
    juce::Font getLabelFont (juce::Label& label) override;
    juce::Font getSliderPopupFont (juce::Slider& slider) override;
    juce::Font getPopupMenuFont() override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

private:
    /** The font in the compiled-in typeface, at its height, scale and spacing. */
    juce::Font inOwnTypeface (const juce::Font& font);
};
