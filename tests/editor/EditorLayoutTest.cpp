#include "EditorTestHelpers.h"

#include <cmath>
#include <functional>

using namespace editor_testing;

namespace
{
struct Child
{
    juce::String name;
    juce::Component* component;
    juce::Rectangle<int> reference;
};

/** The layout table in reference units, with the child each row places. */
std::vector<Child> layoutTable (EditorControls& c)
{
    std::vector<Child> rows {
        { "filtersButton", c.filters, { 1092, 20, 104, 30 } },
        { "eqButton", c.eq, { 1206, 20, 82, 30 } },
        { "resetButton", c.reset, { 1298, 20, 82, 30 } },
        { "bypassButton", c.bypass, { 1462, 20, 110, 30 } },
        { "display", c.display, { 188, 140, 1224, 242 } },
        { "inputGainSlider", c.inputGain, { 38, 150, 104, 112 } },
        { "polarityButton", c.polarity, { 38, 292, 104, 34 } },
        { "outputGainSlider", c.outputGain, { 1458, 150, 104, 112 } },
        { "lowCutButton", c.lowCutOn, { 270, 650, 42, 22 } },
        { "highCutButton", c.highCutOn, { 1362, 650, 42, 22 } },
        { "lowCutSlider", c.lowCut, { 190, 505, 124, 138 } },
        { "highCutSlider", c.highCut, { 1282, 505, 124, 138 } },
    };

    for (int b = 0; b < 6; ++b)
    {
        const auto band = juce::String (b);
        rows.push_back ({ "bandButtons " + band, c.bandOn[(size_t) b], { 380 + 156 * b, 493, 56, 24 } });
        rows.push_back ({ "bandGainSliders " + band, c.bandGain[(size_t) b], { 342 + 156 * b, 558, 132, 34 } });
        rows.push_back ({ "bandFreqSliders " + band, c.bandFreq[(size_t) b], { 342 + 156 * b, 610, 132, 34 } });
    }

    for (int b = 1; b <= 4; ++b)
        rows.push_back (
            { "bandQSliders " + juce::String (b - 1), c.bandQ[(size_t) b - 1], { 342 + 156 * b, 662, 132, 34 } });

    return rows;
}

/** Each number scaled on its own and rounded to the nearest whole pixel, a half to the even one. */
int scaledEdge (int reference, int size, int referenceSize)
{
    return (int) std::nearbyint ((double) reference * ((double) size / (double) referenceSize));
}

const std::array<std::pair<int, int>, 3> sizes { { { 800, 380 }, { 1600, 760 }, { 2400, 1140 } } };
} // namespace

TEST_F (EditorTest, ChildrenFollowTheLayoutTableAtEverySize)
{
    const auto rows = layoutTable (controls);
    ASSERT_EQ (rows.size(), 34u);

    for (const auto& [width, height] : sizes)
    {
        editor->setSize (width, height);

        for (const auto& row : rows)
        {
            const juce::Rectangle<int> expected (scaledEdge (row.reference.getX(), width, 1600),
                                                 scaledEdge (row.reference.getY(), height, 760),
                                                 scaledEdge (row.reference.getWidth(), width, 1600),
                                                 scaledEdge (row.reference.getHeight(), height, 760));
            ASSERT_NE (row.component, nullptr) << row.name;
            EXPECT_EQ (row.component->getBounds(), expected) << row.name << " at " << width << " x " << height;
        }
    }

    // Halves go to the even neighbour, down at half size and up at one and a half.
    editor->setSize (800, 380);
    EXPECT_EQ (controls.lowCut->getY(), 252);
    EXPECT_EQ (controls.bandOn[0]->getY(), 246);
    for (int b = 0; b < 6; ++b)
    {
        EXPECT_EQ (controls.bandGain[(size_t) b]->getX(), 171 + 78 * b);
        EXPECT_EQ (controls.bandGain[(size_t) b]->getWidth(), 66);
    }

    editor->setSize (2400, 1140);
    EXPECT_EQ (controls.lowCut->getY(), 758);
    EXPECT_EQ (controls.bandOn[0]->getY(), 740);
}

TEST_F (EditorTest, NoTwoChildrenOverlap)
{
    const auto children = ownChildren (*editor);

    for (const auto& [width, height] : sizes)
    {
        editor->setSize (width, height);

        for (size_t i = 0; i < children.size(); ++i)
            for (size_t j = i + 1; j < children.size(); ++j)
                EXPECT_FALSE (children[i]->getBounds().intersects (children[j]->getBounds()))
                    << i << " and " << j << " at " << width << " x " << height;
    }
}

TEST_F (EditorTest, ChildrenComeInTheirOrder)
{
    // The display, the gain knobs, the header switches and polarity, the cut filters, then per
    // band its switch, frequency and gain, then the Q boxes.
    juce::StringArray expected { "display",           "knob GAIN",    "knob GAIN",     "switch POLARITY",
                                 "switch FILTERS IN", "switch EQ IN", "switch BYPASS", "switch RESET",
                                 "switch IN",         "switch IN",    "knob FREQ",     "knob FREQ" };
    for (int b = 0; b < 6; ++b)
        expected.addArray (juce::StringArray { "switch IN", "box FREQ", "box GAIN" });
    for (int q = 0; q < 4; ++q)
        expected.add ("box Q");

    juce::StringArray actual;
    for (auto* child : ownChildren (*editor))
    {
        if (dynamic_cast<RVEQDisplay*> (child) != nullptr)
            actual.add ("display");
        else if (auto* button = dynamic_cast<juce::ToggleButton*> (child))
            actual.add ("switch " + button->getButtonText());
        else if (auto* slider = dynamic_cast<juce::Slider*> (child))
            actual.add ((slider->getSliderStyle() == juce::Slider::LinearBar ? "box " : "knob ") + slider->getName());
    }

    EXPECT_EQ (actual, expected);

    // The captions are also the component IDs, which the look-and-feel reads.
    EXPECT_EQ (controls.bandQ[0]->getComponentID(), "Q");
    EXPECT_EQ (controls.lowCut->getComponentID(), "FREQ");
}
