#include "LevelMeter.h"

#include "EditorPainting.h"

LevelMeter::LevelMeter (juce::Colour meterColour)
    : colour (meterColour)
{
    setInterceptsMouseClicks (false, false);
}

void LevelMeter::place (juce::Rectangle<float> area, const juce::AffineTransform& transform)
{
    referenceArea = area;
    toWindow = transform;

    // A pixel round the edges keeps the antialiased border inside the meter's own area.
    setBounds (area.transformedBy (transform).getSmallestIntegerContainer().expanded (1));
    repaint();
}

void LevelMeter::setLevel (float levelDb)
{
    const auto changed = EditorPainting::litSegments (levelDb) != EditorPainting::litSegments (shownDb);
    shownDb = levelDb;

    if (changed)
        repaint();
}

void LevelMeter::paint (juce::Graphics& g)
{
    // Whole-pixel offsets: the pixels are those the window would draw at this place.
    g.addTransform (toWindow.translated ((float) -getX(), (float) -getY()));
    EditorPainting::drawMeter (g, referenceArea, shownDb, colour);
}
