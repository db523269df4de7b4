#include "EditorTestHelpers.h"
#include "editor/EditorLayout.h"
#include "look/Fonts.h"

#include <cmath>
#include <functional>

using namespace editor_testing;

namespace
{
const std::array<std::pair<int, int>, 3> sizes { { { 800, 380 }, { 1600, 760 }, { 2400, 1140 } } };
} // namespace

TEST_F (EditorTest, ChildrenSitAtTheirPixels)
{
    // At the design size each child's own numbers; at the other two, their halves and one and a
    // halves, a half going to the even neighbour: down at half size and up at one and a half.
    editor->setSize (1600, 760);
    EXPECT_EQ (controls.display->getBounds(), juce::Rectangle<int> (188, 140, 1224, 242));
    EXPECT_EQ (controls.lowCut->getBounds(), juce::Rectangle<int> (190, 505, 124, 138));
    EXPECT_EQ (controls.bandGain[5]->getBounds(), juce::Rectangle<int> (1122, 558, 132, 34));
    EXPECT_EQ (controls.bypass->getBounds(), juce::Rectangle<int> (1462, 20, 110, 30));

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

TEST_F (EditorTest, EveryChildScalesWithTheWindow)
{
    // Each edge scaled by the window's own factor and rounded: within a pixel of the design
    // size's bounds times that factor, at every size between the limits.
    const auto children = ownChildren (*editor);
    editor->setSize (1600, 760);
    std::vector<juce::Rectangle<int>> design;
    for (auto* child : children)
        design.push_back (child->getBounds());

    for (const auto& [width, height] : { std::pair { 800, 380 }, { 1234, 586 }, { 2000, 950 }, { 2400, 1140 } })
    {
        editor->setSize (width, height);
        const auto sx = width / 1600.0, sy = height / 760.0;

        for (size_t i = 0; i < children.size(); ++i)
        {
            const auto& d = design[i];
            const auto& b = children[i]->getBounds();
            SCOPED_TRACE (testing::Message() << "child " << i << " at " << width << " x " << height);
            EXPECT_NEAR (b.getX(), d.getX() * sx, 1.0);
            EXPECT_NEAR (b.getY(), d.getY() * sy, 1.0);
            EXPECT_NEAR (b.getWidth(), d.getWidth() * sx, 1.0);
            EXPECT_NEAR (b.getHeight(), d.getHeight() * sy, 1.0);
            EXPECT_TRUE (editor->getLocalBounds().contains (b));
        }
    }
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
    // band its switch, frequency and gain, then the Q boxes, then the switches added later.
    juce::StringArray expected { "display",           "knob GAIN",    "knob GAIN",     "switch POLARITY",
                                 "switch FILTERS IN", "switch EQ IN", "switch BYPASS", "switch RESET",
                                 "switch IN",         "switch IN",    "knob FREQ",     "knob FREQ" };
    for (int b = 0; b < 6; ++b)
        expected.addArray (juce::StringArray { "switch IN", "box FREQ", "box GAIN" });
    for (int q = 0; q < 4; ++q)
        expected.add ("box Q");
    expected.addArray (
        juce::StringArray { "switch ANALOG MATCH", "switch UNDO", "switch REDO", "switch A", "switch B", "switch COPY",
                            "switch MID / SIDE" });
    for (int k = 0; k < 8; ++k)
        expected.add ("switch LR");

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

TEST (EditorCaptions, EveryCaptionReadsAndFitsAtEverySize)
{
    // Every caption the window's layers draw, in its font, between the smallest window and the
    // largest: at least the floor high on the screen, and as wide as its box at most.
    std::vector<std::pair<EditorLayout::Caption, juce::Font (*) (float)>> captions { { EditorLayout::banner, Fonts::plain } };
    for (int column = 0; column < 8; ++column)
        captions.emplace_back (EditorLayout::columnTitle (column), Fonts::bold);
    for (const auto mono : { false, true })
        for (const auto& caption : EditorLayout::meterCaptions (mono))
            captions.emplace_back (caption, Fonts::bold);

    for (const auto windowHeight : { 380, 437, 586, 760, 1140 })
    {
        for (const auto& [caption, style] : captions)
        {
            SCOPED_TRACE (juce::String (caption.text) + " at " + juce::String (windowHeight));
            const auto height = EditorLayout::textHeight (caption.height, windowHeight);
            EXPECT_GE (height * EditorLayout::scaleY (windowHeight), EditorLayout::minimumTextHeight - 1.0e-4f);
            EXPECT_GE (height, caption.height);

            auto font = style (height);
            font.setExtraKerningFactor (caption.kerning);
            EXPECT_LE (font.getStringWidthFloat (caption.text), caption.area.getWidth());
            EXPECT_LE (font.getHeight(), caption.area.getHeight() + 1.0f);
        }
    }

    // Where the design height already reads, it stays.
    EXPECT_EQ (EditorLayout::textHeight (9.0f, 760), 9.0f);
    EXPECT_FLOAT_EQ (EditorLayout::textHeight (9.0f, 380), 14.0f);
}
