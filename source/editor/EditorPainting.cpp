/*
 * Paints the editor's panels, background rows and segment meters. Panel areas are in reference
 * units with a transform to window pixels, whose scale is read from the matrix diagonal. Bodies
 * are filled through RowFill as a translucent gradient over the colour `below` gives each row.
 * fillPanelBodies fills several bodies at once, leaving out each header band and any `hidden`
 * pixels. drawPanelFace then adds the outline, header band, rule and title, and drawPanel calls
 * the two in that order for one area.
 */
#include "EditorPainting.h"

#include "look/Fonts.h"
#include "look/RVEQPalette.h"

namespace EditorPainting
{
int litSegments (float levelDb) noexcept
{
    // -60 dB and below lights nothing, and 0 dB and above lights every segment. -30 dB gives 0.5,
    // so half of meterSegments, rounded.
    const auto proportion = juce::jlimit (0.0f, 1.0f, (levelDb + 60.0f) / 60.0f);
    return juce::roundToInt (proportion * (float) meterSegments);
}

juce::Colour segmentColour (int segment, bool lit, juce::Colour meterColour) noexcept
{
    // The top two segments are red, the four below them amber, and the rest the meter's colour. An
    // unlit segment keeps its colour at alpha 28.
    const auto base = segment >= meterSegments - 2 ? meterRed : segment >= meterSegments - 6 ? meterAmber : meterColour;
    return base.withAlpha ((juce::uint8) (lit ? 255 : 28));
}

juce::Colour backgroundRow (int y, int height) noexcept
{
    // The max guards a zero height. Row y blends from windowTop at 0 to the background at height.
    const auto colour = windowTop.interpolatedWith (RVEQPalette::background, (float) y / (float) std::max (height, 1));

    // Every 4 window pixels at any size: the spacing does not scale.
    return y % 4 == 0 ? colour.overlaidWith (RVEQPalette::white.withAlpha ((juce::uint8) 6)) : colour;
}

namespace
{
constexpr float headerHeight = 37.0f;

/** The panel's header band, inside its frame. */
juce::Rectangle<float> headerBand (juce::Rectangle<float> area) noexcept
{
    // Inset by the 1-unit frame, at most headerHeight minus the frame, and never negative for tiny
    // areas.
    return { area.getX() + 1.0f, area.getY() + 1.0f, std::max (area.getWidth() - 2.0f, 0.0f),
             std::max (std::min (area.getHeight(), headerHeight) - 2.0f, 0.0f) };
}
} // namespace

RowFill::Layer panelBody (juce::Rectangle<float> windowArea) noexcept
{
    return { RVEQPalette::panelRaised.withAlpha ((juce::uint8) 209), RVEQPalette::panel, windowArea.getY(),
             windowArea.getBottom() };
}

void fillPanelBodies (juce::Graphics& g, const std::vector<juce::Rectangle<float>>& areas,
                      const juce::AffineTransform& toWindow, const std::function<juce::Colour (int)>& below,
                      const juce::RectangleList<int>& hidden)
{
    if (areas.empty())
        return;

    // Only the diagonal is read, so any rotation or shear is ignored for corner radii.
    const auto sx = toWindow.mat00;
    const auto sy = toWindow.mat11;

    // The body is a vertical gradient, translucent over rows of one colour each; the header
    // band, drawn over it, covers its top.
    std::vector<juce::Rectangle<float>> windowAreas;
    auto hiddenFromBodies = hidden;
    for (const auto& area : areas)
    {
        windowAreas.push_back (area.transformedBy (toWindow));
        // drawPanelFace blends the header over body.over (below) itself, so the body is kept out
        // of header pixels rather than drawn there twice.
        hiddenFromBodies.add (RowFill::coveredPixels (headerBand (area).transformedBy (toWindow), 7.0f * sy));
    }

    // Every area uses one gradient spanning the first area's top to bottom in window pixels.
    RowFill::fillRoundedRectangles (g, windowAreas, 8.0f * sx, 8.0f * sy, panelBody (windowAreas.front()), below,
                                    hiddenFromBodies);
}

void drawPanelFace (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title, bool active,
                    const juce::AffineTransform& toWindow, const std::function<juce::Colour (int)>& below)
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();
    const auto sx = toWindow.mat00;
    const auto sy = toWindow.mat11;
    // Rebuilt here only to give the header fill the colour under it, row by row.
    const auto body = panelBody (area.transformedBy (toWindow));

    g.setColour (RVEQPalette::outline.withAlpha ((juce::uint8) 71));
    RowFill::drawRoundedRectangle (g, area, 8.0f, 1.0f, toWindow);

    // The header band is a flat colour, translucent over the body.
    RowFill::fillRoundedRectangle (g, headerBand (area).transformedBy (toWindow), 7.0f * sx, 7.0f * sy,
                                   RowFill::Layer::flat (RVEQPalette::background.withAlpha ((juce::uint8) 82)),
                                   [&] (int row) { return body.over (below (row), row); });

    const juce::Graphics::ScopedSaveState state (g);
    g.addTransform (toWindow);

    // A 1-unit rule at y + 35, inside the 37-unit header, lit with the accent when active.
    g.setColour (active ? RVEQPalette::accent.withAlpha (0.55f) : RVEQPalette::outline.withAlpha (0.25f));
    g.fillRoundedRectangle ({ x + 14.0f, y + 35.0f, w - 28.0f, 1.0f }, 0.5f);

    auto font = Fonts::bold (14.0f);
    font.setExtraKerningFactor (0.12f);
    g.setColour (active ? RVEQPalette::accent.brighter (0.2f) : RVEQPalette::text);
    g.setFont (font);
    // The title box is the header's height, or the whole area if that is shorter.
    g.drawText (title, juce::Rectangle<float> (x, y, w, std::min (h, headerHeight)), juce::Justification::centred,
                true);
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title, bool active,
                const juce::AffineTransform& toWindow, const std::function<juce::Colour (int)>& below,
                const juce::RectangleList<int>& hidden)
{
    fillPanelBodies (g, { area }, toWindow, below, hidden);
    drawPanelFace (g, area, title, active, toWindow, below);
}

void drawMeter (juce::Graphics& g, juce::Rectangle<float> area, float levelDb, juce::Colour colour)
{
    g.setColour (RVEQPalette::background);
    g.fillRoundedRectangle (area, 2.0f);

    const auto lit = litSegments (levelDb);
    const auto pitch = area.getHeight() / (float) meterSegments;
    // Leaves a 2-pixel gap per segment, but never a segment under 1 pixel high.
    const auto segmentHeight = std::max (pitch - 2.0f, 1.0f);

    // From the top down; segment numbers count from the bottom.
    for (int k = 0; k < meterSegments; ++k)
    {
        const auto segment = meterSegments - 1 - k;
        // With lit = 3, segments 0 to 2 glow, and they are drawn last, at the bottom.
        g.setColour (segmentColour (segment, segment < lit, colour));
        g.fillRect (juce::Rectangle<float> (area.getX() + 2.0f, area.getY() + (float) k * pitch + 1.0f,
                                            area.getWidth() - 4.0f, segmentHeight));
    }
}
} // namespace EditorPainting
