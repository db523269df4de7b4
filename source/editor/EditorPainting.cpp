#include "EditorPainting.h"

#include "look/Fonts.h"
#include "look/RVEQPalette.h"

namespace EditorPainting
{
int litSegments (float levelDb) noexcept
{
    const auto proportion = juce::jlimit (0.0f, 1.0f, (levelDb + 60.0f) / 60.0f);
    return juce::roundToInt (proportion * (float) meterSegments);
}

juce::Colour segmentColour (int segment, bool lit, juce::Colour meterColour) noexcept
{
    const auto base = segment >= meterSegments - 2 ? meterRed : segment >= meterSegments - 6 ? meterAmber : meterColour;
    return base.withAlpha ((juce::uint8) (lit ? 255 : 28));
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title, bool active)
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    g.setGradientFill (juce::ColourGradient (RVEQPalette::panelRaised.withAlpha ((juce::uint8) 209), x, y,
                                             RVEQPalette::panel, x, y + h, false));
    g.fillRoundedRectangle (area, 8.0f);

    g.setColour (RVEQPalette::outline.withAlpha ((juce::uint8) 71));
    g.drawRoundedRectangle (area, 8.0f, 1.0f);

    const auto header = std::min (h, 37.0f);
    g.setColour (RVEQPalette::background.withAlpha ((juce::uint8) 82));
    g.fillRoundedRectangle ({ x + 1.0f, y + 1.0f, std::max (w - 2.0f, 0.0f), std::max (header - 2.0f, 0.0f) }, 7.0f);

    g.setColour (active ? RVEQPalette::accent.withAlpha (0.55f) : RVEQPalette::outline.withAlpha (0.25f));
    g.fillRoundedRectangle ({ x + 14.0f, y + 35.0f, w - 28.0f, 1.0f }, 0.5f);

    auto font = Fonts::bold (14.0f);
    font.setExtraKerningFactor (0.12f);
    g.setColour (active ? RVEQPalette::accent.brighter (0.2f) : RVEQPalette::text);
    g.setFont (font);
    g.drawText (title, juce::Rectangle<float> (x, y, w, header), juce::Justification::centred, true);
}

void drawMeter (juce::Graphics& g, juce::Rectangle<float> area, float levelDb, juce::Colour colour)
{
    g.setColour (RVEQPalette::background);
    g.fillRoundedRectangle (area, 2.0f);

    const auto lit = litSegments (levelDb);
    const auto pitch = area.getHeight() / (float) meterSegments;
    const auto segmentHeight = std::max (pitch - 2.0f, 1.0f);

    // From the top down; segment numbers count from the bottom.
    for (int k = 0; k < meterSegments; ++k)
    {
        const auto segment = meterSegments - 1 - k;
        g.setColour (segmentColour (segment, segment < lit, colour));
        g.fillRect (juce::Rectangle<float> (area.getX() + 2.0f, area.getY() + (float) k * pitch + 1.0f,
                                            area.getWidth() - 4.0f, segmentHeight));
    }
}
} // namespace EditorPainting
