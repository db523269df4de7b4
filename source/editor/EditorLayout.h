#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The editor's design in reference units of 1600 x 760, and its mapping to a window
    size, as pure functions that tests check without a window. */
namespace EditorLayout
{
inline constexpr int referenceWidth = 1600;
inline constexpr int referenceHeight = 760;

/** The horizontal and vertical scale of a window size, in single precision. */
float scaleX (int width) noexcept;
float scaleY (int height) noexcept;

/** A reference rectangle in whole window pixels: x and w scaled by width / 1600, y and h by
    height / 760, each of the four rounded on its own with halves going to the even
    neighbour, so adjacent edges need not meet exactly. */
juce::Rectangle<int> scaled (juce::Rectangle<int> reference, int width, int height) noexcept;

// Reference rectangles of the children.
inline const juce::Rectangle<int> presetMenu { 504, 20, 194, 30 };
inline const juce::Rectangle<int> slotAButton { 708, 20, 40, 30 };
inline const juce::Rectangle<int> slotBButton { 752, 20, 40, 30 };
inline const juce::Rectangle<int> copySlotButton { 802, 20, 82, 30 };
inline const juce::Rectangle<int> undoButton { 908, 20, 82, 30 };
inline const juce::Rectangle<int> redoButton { 1000, 20, 82, 30 };
inline const juce::Rectangle<int> filtersButton { 1092, 20, 104, 30 };
inline const juce::Rectangle<int> eqButton { 1206, 20, 82, 30 };
inline const juce::Rectangle<int> resetButton { 1298, 20, 82, 30 };
inline const juce::Rectangle<int> bypassButton { 1462, 20, 110, 30 };
inline const juce::Rectangle<int> display { 188, 140, 1224, 242 };
inline const juce::Rectangle<int> inputGainSlider { 38, 150, 104, 112 };
inline const juce::Rectangle<int> polarityButton { 38, 292, 104, 34 };
inline const juce::Rectangle<int> outputGainSlider { 1458, 150, 104, 112 };
inline const juce::Rectangle<int> lowCutButton { 270, 650, 42, 22 };
inline const juce::Rectangle<int> highCutButton { 1362, 650, 42, 22 };

/** The analog-matched response's switch, at the right end of the EQ + FILTERS title row. */
inline const juce::Rectangle<int> analogMatchButton { 1256, 418, 160, 22 };

/** The stereo mode's switch, at the left end of the same row. */
inline const juce::Rectangle<int> stereoModeButton { 184, 418, 160, 22 };

/** A section's placement switch (EqSnapshot::Section order: the cuts, then the bands): beside a
    band's switch, and beside a cut's at the foot of its card. */
juce::Rectangle<int> placementButton (int section) noexcept;
inline const juce::Rectangle<int> lowCutSlider { 190, 505, 124, 138 };
inline const juce::Rectangle<int> highCutSlider { 1282, 505, 124, 138 };

/** The smallest text the window draws, in window pixels: a smaller caption no longer reads. */
inline constexpr float minimumTextHeight = 7.0f;

/** A text's height in reference units in a window `windowHeight` pixels high: its design
    height, raised where the window would draw it below minimumTextHeight. */
float textHeight (float designHeight, int windowHeight) noexcept;

/** A text the window draws on its layers: what it reads, its box in reference units, its
    design height and its extra kerning. */
struct Caption
{
    const char* text;
    juce::Rectangle<float> area;
    float height;
    float kerning = 0.0f;
};

/** The header's product line beside the name. */
inline const Caption banner { "BRIMVANE  /  TALLOW SERIES", { 266.0f, 22.0f, 232.0f, 28.0f }, 11.0f, 0.14f };

/** Column card 0 to 7, left to right: low cut, the six bands, high cut. */
juce::Rectangle<float> columnCard (int column) noexcept;

/** The title at the top of column card 0 to 7. */
Caption columnTitle (int column) noexcept;

/** The captions under the meters, input then output: "L" and "R" under each pair, or "MONO"
    under each single meter. */
std::vector<Caption> meterCaptions (bool mono);

/** A band's controls, band 0 to 5; its column card starts at 334 + 156 b. */
juce::Rectangle<int> bandButton (int band) noexcept;
juce::Rectangle<int> bandGainSlider (int band) noexcept;
juce::Rectangle<int> bandFreqSlider (int band) noexcept;

/** The Q box of band 1 to 4, under the band's frequency box. */
juce::Rectangle<int> bandQSlider (int band) noexcept;
} // namespace EditorLayout
