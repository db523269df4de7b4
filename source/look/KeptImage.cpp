#include "KeptImage.h"

#include <cmath>

KeptImage::KeptImage (juce::Component& component) noexcept
    : owner (component)
{
    jassert (owner.isOpaque());
}

void KeptImage::paint (juce::Graphics& g)
{
    const auto bounds = owner.getLocalBounds();
    const auto shownScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto width = std::max (1, (int) std::ceil ((float) bounds.getWidth() * shownScale));
    const auto height = std::max (1, (int) std::ceil ((float) bounds.getHeight() * shownScale));

    if (shownScale != scale || image.getWidth() != width || image.getHeight() != height)
    {
        image = {};
        kept.clear();
        scale = shownScale;
    }

    if (kept.isEmpty() && g.getClipBounds().contains (bounds))
    {
        owner.paintEntireComponent (g, false);
        return;
    }

    if (! kept.containsRectangle (bounds))
    {
        if (image.isNull())
            // Cleared: at a fractional scale the last column is covered only partly.
            image = juce::Image (juce::Image::RGB, width, height, true);

        juce::Graphics imageGraphics (image);
        imageGraphics.addTransform (juce::AffineTransform::scale (scale));
        for (const auto& area : kept)
            imageGraphics.excludeClipRegion (area);

        owner.paintEntireComponent (imageGraphics, true);
        kept = bounds;
    }

    g.setColour (juce::Colours::black);
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale), false);
}

bool KeptImage::invalidateAll()
{
    kept.clear();
    return true;
}

bool KeptImage::invalidate (const juce::Rectangle<int>& area)
{
    kept.subtract (area);
    return true;
}

void KeptImage::releaseResources()
{
    image = {};
    kept.clear();
}
