/*
 * Maps the 1600 x 760 reference design to window pixels and builds the per-column rectangles and
 * captions, whose columns repeat every 156 reference units.
 */
#include "EditorLayout.h"

namespace EditorLayout
{
float scaleX (int width) noexcept
{
    // For example, a 1200-pixel-wide window gives 0.75.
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

float textHeight (float designHeight, int windowHeight) noexcept
{
    // minimumTextHeight / scale is the reference height that draws 7 pixels high. A 380-pixel
    // window (scale 0.5) raises an 8-unit caption to 14.
    return std::max (designHeight, minimumTextHeight / scaleY (windowHeight));
}

juce::Rectangle<float> columnCard (int column) noexcept
{
    return { 178.0f + 156.0f * (float) column, 452.0f, 148.0f, 258.0f };
}

Caption columnTitle (int column) noexcept
{
    static constexpr const char* titles[] { "LOW CUT", "LOW", "LOW MID", "MID 1", "MID 2", "HIGH MID", "HIGH", "HIGH CUT" };
    // The column is clamped to 0 to 7 for the title text only.
    return { titles[juce::jlimit (0, 7, column)], columnCard (column).withHeight (30.0f), 9.0f };
}

std::vector<Caption> meterCaptions (bool mono)
{
    const auto under = [] (const char* text, float x, float width) {
        // All meter captions share one row at y 666, 14 high.
        return Caption { text, { x, 666.0f, width, 14.0f }, 8.0f };
    };

    if (mono)
        return { under ("MONO", 48.0f, 65.0f), under ("MONO", 1468.0f, 65.0f) };

    return { under ("L", 48.0f, 27.0f), under ("R", 85.0f, 27.0f), under ("L", 1468.0f, 27.0f),
             under ("R", 1505.0f, 27.0f) };
}

juce::Rectangle<int> bandButton (int band) noexcept
{
    // 46 units into a card that starts at 334 + 156 b, so band 0 is at 380.
    return { 380 + 156 * band, 493, 56, 24 };
}

juce::Rectangle<int> placementButton (int section) noexcept
{
    if (section == 0)
        return { 186, 650, 42, 22 }; // the low cut, left of its switch
    if (section == 1)
        return { 1278, 650, 42, 22 }; // the high cut

    // Sections 2 and up are bands 0 to 5: 62 units right of bandButton's x, 6 past its 56-unit
    // width.
    return { 442 + 156 * (section - 2), 493, 34, 24 };
}

juce::Rectangle<int> bandGainSlider (int band) noexcept
{
    // The gain, frequency and Q boxes stack at y 558, 610 and 662, 8 units into the card.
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
