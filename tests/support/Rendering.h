#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Drawing into images for pixel probes: always over an opaque ground, since the
    controls and the display draw translucent layers. */
namespace rendering
{
inline const juce::Colour ground { 0xFF000000 };

/** An opaque image of the given size after drawing into it over the ground. */
inline juce::Image draw (int width, int height, const std::function<void (juce::Graphics&)>& drawing)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (ground);
    drawing (g);
    return image;
}

/** A component painted, with its children, over the ground. */
inline juce::Image render (juce::Component& component)
{
    return draw (component.getWidth(), component.getHeight(),
                 [&] (juce::Graphics& g) { component.paintEntireComponent (g, false); });
}

/** The largest difference of one colour channel. */
inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

/** How many pixels of an area are brighter than a level in their brightest channel: ink on a dark ground. */
inline int inkPixels (const juce::Image& image, juce::Rectangle<int> area, int level)
{
    auto count = 0;
    area = area.getIntersection (image.getBounds());

    for (auto y = area.getY(); y < area.getBottom(); ++y)
        for (auto x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (std::max ({ c.getRed(), c.getGreen(), c.getBlue() }) > level)
                ++count;
        }

    return count;
}
} // namespace rendering
