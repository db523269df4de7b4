#include "RVEQLookAndFeel.h"

#include "Fonts.h"
#include "RVEQPalette.h"

#include <cmath>

namespace
{
// The "IN" dot and every lit caption.
const juce::Colour litText = RVEQPalette::accent.brighter (0.35f);

juce::Path arc (float centreX, float centreY, float radius, float fromAngle, float toAngle)
{
    juce::Path path;
    path.addCentredArc (centreX, centreY, radius, radius, 0.0f, fromAngle, toAngle, true);
    return path;
}

void strokeArc (juce::Graphics& g, const juce::Path& path, float thickness, juce::Colour colour)
{
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// The framework's tooltip text, 13 px bold in lines balanced within 400 px, in our typeface;
// the framework lays it out with a font of the system's.
juce::TextLayout tooltipLayout (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString string;
    string.setJustification (juce::Justification::centred);
    string.append (text, Fonts::bold (13.0f), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (string, 400.0f);
    return layout;
}
} // namespace

juce::String valueBoxText (const juce::String& sliderName, double value)
{
    if (sliderName == "GAIN")
        return juce::String (value, 1) + " dB";

    if (sliderName == "FREQ")
    {
        // The unit follows the unrounded value: 999.6 reads "1000 Hz", 1000 reads "1.0 kHz".
        if (value < 1000.0)
            return juce::String (juce::roundToInt (value)) + " Hz";

        // One decimal in kHz throughout, so 12345 Hz reads "12.3 kHz".
        return juce::String (value / 1000.0, 1) + " kHz";
    }

    return "Q " + juce::String (value, 2);
}

RVEQLookAndFeel::RVEQLookAndFeel()
{
    setColour (juce::Slider::textBoxTextColourId, RVEQPalette::text);
    setColour (juce::Slider::textBoxBackgroundColourId, RVEQPalette::background.withAlpha (0.72f));
    setColour (juce::Slider::textBoxOutlineColourId, RVEQPalette::outline.withAlpha (0.38f));

    setColour (juce::PopupMenu::backgroundColourId, RVEQPalette::panel);
    setColour (juce::PopupMenu::textColourId, RVEQPalette::text);
    setColour (juce::PopupMenu::headerTextColourId, RVEQPalette::accent);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, RVEQPalette::accent.withAlpha (0.22f));
    setColour (juce::PopupMenu::highlightedTextColourId, RVEQPalette::white);
}

void RVEQLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto size = (float) std::min (width, height);
    const auto diameter = std::max (size - 18.0f, 0.0f);
    const auto radius = diameter / 2.0f;
    const auto left = (float) x + ((float) width - size) / 2.0f + 9.0f;
    const auto top = (float) y + ((float) height - size) / 2.0f + 9.0f;
    const juce::Rectangle<float> body (left, top, diameter, diameter);
    const auto cx = left + radius;
    const auto cy = top + radius;
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId, true);

    strokeArc (g, arc (cx, cy, radius + 3.0f, rotaryStartAngle, rotaryEndAngle), 3.0f,
               RVEQPalette::outline.withAlpha (0.3f));

    const auto valueArc = arc (cx, cy, radius + 3.0f, rotaryStartAngle, angle);
    strokeArc (g, valueArc, 8.0f, fill.withAlpha (0.15f));
    strokeArc (g, valueArc, 2.2f, fill);

    g.setGradientFill (juce::ColourGradient (RVEQPalette::panelRaised.brighter (0.1f), body.getTopLeft(),
                                             RVEQPalette::background, body.getBottomRight(), false));
    g.fillEllipse (body);
    g.setColour (RVEQPalette::outline.withAlpha (0.55f));
    g.drawEllipse (body, 1.0f);

    const auto sine = std::sin (angle);
    const auto cosine = std::cos (angle);
    auto along = [&] (float fraction) {
        return juce::Point<float> (cx + fraction * radius * sine, cy - fraction * radius * cosine);
    };

    g.setColour (RVEQPalette::text);
    g.drawLine ({ along (0.18f), along (0.66f) }, 1.6f);

    g.setColour (fill);
    g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (along (0.72f)));
}

void RVEQLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                                        juce::Slider::SliderStyle, juce::Slider& slider)
{
    const juce::Rectangle<float> box ((float) x + 1.0f, (float) y + 1.0f, (float) std::max (width - 2, 0),
                                      (float) std::max (height - 2, 0));
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId, true);
    const auto active = (bool) slider.getProperties().getWithDefault ("bandActive", false);

    g.setColour (RVEQPalette::background.withAlpha (0.72f));
    g.fillRect (box);

    g.setColour (active ? fill.withAlpha (0.32f) : RVEQPalette::outline.withAlpha (0.16f));
    g.drawRect (box, 1.0f);

    g.setColour (active ? fill.brighter (0.22f) : RVEQPalette::textDim.withAlpha (0.72f));
    g.setFont (Fonts::bold (14.0f));
    g.drawText (valueBoxText (slider.getName(), slider.getValue()), box, juce::Justification::centred, true);
}

IndicatorLayout indicatorLayout (juce::Rectangle<float> box, float wordWidth) noexcept
{
    const IndicatorLayout roomy { 6.5f, { 13.0f, box.getY(), std::max (box.getRight() - 13.0f, 0.0f), box.getHeight() } };
    if (roomy.word.getWidth() >= wordWidth + 1.0f)
        return roomy;

    const auto dotX = box.getX() + 1.5f;
    const auto wordX = dotX + 6.0f;
    return { dotX, { wordX, box.getY(), std::max (box.getRight() - wordX, wordWidth), box.getHeight() } };
}

void RVEQLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto width = (float) button.getWidth();
    const auto height = (float) button.getHeight();
    const juce::Rectangle<float> box (1.0f, 1.0f, std::max (width - 2.0f, 0.0f), std::max (height - 2.0f, 0.0f));
    const auto on = button.getToggleState();

    // Pressing shows only on a lit switch and hovering only on a dark one.
    if (on)
        g.setColour (RVEQPalette::accent.withAlpha (shouldDrawButtonAsDown ? 0.18f : 0.12f));
    else
        g.setColour (RVEQPalette::background.withAlpha (shouldDrawButtonAsHighlighted ? 0.84f : 0.66f));

    g.fillRoundedRectangle (box, 3.0f);

    g.setColour (on ? RVEQPalette::accent.brighter (0.1f).withAlpha (0.82f) : RVEQPalette::outline.withAlpha (0.46f));
    g.drawRoundedRectangle (box, 3.0f, 1.0f);

    if (button.getButtonText() == "IN")
    {
        const auto font = Fonts::bold (8.0f);
        const auto layout = indicatorLayout (box, font.getStringWidthFloat ("IN"));

        g.setColour (on ? litText : RVEQPalette::textDim.withAlpha (0.38f));
        g.fillEllipse (layout.dotX, box.getCentreY() - 2.5f, 5.0f, 5.0f);

        g.setColour (on ? litText : RVEQPalette::text.withAlpha (0.72f));
        g.setFont (font);
        g.drawText ("IN", layout.word, juce::Justification::centred, false);
        return;
    }

    // A switch that cannot act now (UNDO with nothing to undo) is drawn faint.
    g.setColour (on ? litText : RVEQPalette::text.withAlpha (button.isEnabled() ? 0.8f : 0.32f));
    g.setFont (Fonts::bold (9.5f));
    g.drawText (button.getButtonText(), juce::Rectangle<float> (width, height), juce::Justification::centred, true);
}

juce::Typeface::Ptr RVEQLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    return Fonts::typeface (font.isBold());
}

juce::Font RVEQLookAndFeel::inOwnTypeface (const juce::Font& font)
{
    return Fonts::withTypeface (getTypefaceForFont (font), font.getHeight())
        .withHorizontalScale (font.getHorizontalScale())
        .withExtraKerningFactor (font.getExtraKerningFactor());
}

juce::Font RVEQLookAndFeel::getLabelFont (juce::Label& label)
{
    return inOwnTypeface (LookAndFeel_V4::getLabelFont (label));
}

juce::Font RVEQLookAndFeel::getPopupMenuFont()
{
    return Fonts::plain (14.0f);
}

juce::Font RVEQLookAndFeel::getSliderPopupFont (juce::Slider& slider)
{
    return inOwnTypeface (LookAndFeel_V4::getSliderPopupFont (slider));
}

juce::Rectangle<int> RVEQLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
{
    // The framework's placement: beside the pointer, on the side with more room.
    const auto layout = tooltipLayout (tipText, juce::Colours::black);
    const auto width = (int) (layout.getWidth() + 14.0f);
    const auto height = (int) (layout.getHeight() + 6.0f);
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (width + 12) : screenPos.x + 24;
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (height + 6) : screenPos.y + 6;
    return juce::Rectangle<int> (x, y, width, height).constrainedWithin (parentArea);
}

void RVEQLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 5.0f, 1.0f);

    tooltipLayout (text, findColour (juce::TooltipWindow::textColourId)).draw (g, bounds);
}
