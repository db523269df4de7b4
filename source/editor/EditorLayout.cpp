#include "EditorLayout.h"

namespace EditorLayout
{
float scaleX (int width) noexcept
{
    return (float) width / (float) referenceWidth;
}

float scaleY (int height) noexcept
{
    return (float) height / (float) referenceHeight;
}

juce::Rectangle<int> scaled (juce::Rectangle<int> reference, int width, int height) noexcept
{
    const auto sx = scaleX (width);
    const auto sy = scaleY (height);

    // roundToInt sends halves to the even neighbour: 505 x 0.5 gives 252.
    return { juce::roundToInt ((float) reference.getX() * sx), juce::roundToInt ((float) reference.getY() * sy),
             juce::roundToInt ((float) reference.getWidth() * sx),
             juce::roundToInt ((float) reference.getHeight() * sy) };
}

juce::Rectangle<int> bandButton (int band) noexcept
{
    return { 380 + 156 * band, 493, 56, 24 };
}

juce::Rectangle<int> bandGainSlider (int band) noexcept
{
    return { 342 + 156 * band, 558, 132, 34 };
}

juce::Rectangle<int> bandFreqSlider (int band) noexcept
{
    return { 342 + 156 * band, 610, 132, 34 };
}

juce::Rectangle<int> bandQSlider (int band) noexcept
{
    return { 342 + 156 * band, 662, 132, 34 };
}
} // namespace EditorLayout
