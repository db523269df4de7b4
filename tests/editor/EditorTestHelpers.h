#pragma once

#include "editor/RVEQAudioProcessorEditor.h"
#include "processor/ProcessorTestHelpers.h"
#include "support/HostRecorder.h"
#include "support/Mouse.h"
#include "support/Rendering.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace juce
{
// Readable failure messages.
inline void PrintTo (const Rectangle<int>& r, std::ostream* os)
{
    *os << r.toString();
}

inline void PrintTo (const StringArray& a, std::ostream* os)
{
    *os << "[" << a.joinIntoString (", ") << "]";
}

inline void PrintTo (const String& s, std::ostream* os)
{
    *os << '"' << s << '"';
}
} // namespace juce

namespace editor_testing
{
/** Where an editor opened in a test keeps its window size: a file in a folder of the test's
    own, never the user's settings file nor another test's. */
inline juce::File sizeSettingsIn (const TemporaryFolder& folder)
{
    return folder.getChildFile ("RV-EQ.settings");
}

/** The editor's own children, reached by their places in the child order (the order test
    checks that order), since several share a component ID. */
struct EditorControls
{
    RVEQDisplay* display = nullptr;
    juce::Slider *inputGain = nullptr, *outputGain = nullptr;
    juce::ToggleButton *polarity = nullptr, *filters = nullptr, *eq = nullptr, *bypass = nullptr, *reset = nullptr;
    juce::ToggleButton *lowCutOn = nullptr, *highCutOn = nullptr;
    juce::Slider *lowCut = nullptr, *highCut = nullptr;
    std::array<juce::ToggleButton*, 6> bandOn {};
    std::array<juce::Slider*, 6> bandFreq {};
    std::array<juce::Slider*, 6> bandGain {};

    /** Bands 1 to 4. */
    std::array<juce::Slider*, 4> bandQ {};

    juce::ToggleButton* analogMatch = nullptr;
    juce::ToggleButton *undo = nullptr, *redo = nullptr;
    juce::ToggleButton *slotA = nullptr, *slotB = nullptr, *copySlot = nullptr;
    juce::ToggleButton* stereoMode = nullptr;

    /** In chain order: the cuts, then the bands. */
    std::array<juce::ToggleButton*, 8> placement {};
};

/** The children the editor creates itself, in order, without the framework's own (the resize
    corner, a slider's value bubble, the tooltip window). */
inline std::vector<juce::Component*> ownChildren (juce::Component& editor)
{
    std::vector<juce::Component*> children;

    for (auto* child : editor.getChildren())
        if (dynamic_cast<RVEQDisplay*> (child) != nullptr || dynamic_cast<juce::Slider*> (child) != nullptr
            || dynamic_cast<juce::ToggleButton*> (child) != nullptr)
            children.push_back (child);

    return children;
}

inline EditorControls findControls (juce::Component& editor)
{
    EditorControls c;
    const auto children = ownChildren (editor);
    if (children.size() != 49)
    {
        ADD_FAILURE() << "the editor has " << children.size() << " children of its own, not 49";
        return c;
    }

    size_t i = 0;
    auto next = [&] (auto*& member) {
        member = dynamic_cast<std::remove_reference_t<decltype (member)>> (children[i++]);
    };

    next (c.display);
    next (c.inputGain);
    next (c.outputGain);
    next (c.polarity);
    next (c.filters);
    next (c.eq);
    next (c.bypass);
    next (c.reset);
    next (c.lowCutOn);
    next (c.highCutOn);
    next (c.lowCut);
    next (c.highCut);

    for (size_t b = 0; b < 6; ++b)
    {
        next (c.bandOn[b]);
        next (c.bandFreq[b]);
        next (c.bandGain[b]);
    }

    for (auto& q : c.bandQ)
        next (q);

    next (c.analogMatch);
    next (c.undo);
    next (c.redo);
    next (c.slotA);
    next (c.slotB);
    next (c.copySlot);
    next (c.stereoMode);
    for (auto& placement : c.placement)
        next (placement);
    return c;
}

/** A processor with an open editor, which keeps its window size in a folder of its own. */
class EditorTest : public ::testing::Test
{
protected:
    void reopen()
    {
        editor.reset();
        editor = std::make_unique<RVEQAudioProcessorEditor> (processor, settingsFile());
        controls = findControls (*editor);
    }

    juce::File settingsFile() const { return sizeSettingsIn (settingsFolder); }

    /** The window as it shows after its next tick, which brings it up to date with the values. */
    juce::Image renderAfterTick()
    {
        editor->timerCallback();
        return rendering::render (*editor);
    }

    const TemporaryFolder settingsFolder { "rveq-editor" };
    RVEQAudioProcessor processor;
    std::unique_ptr<RVEQAudioProcessorEditor> editor =
        std::make_unique<RVEQAudioProcessorEditor> (processor, settingsFile());
    EditorControls controls = findControls (*editor);
};

/** The text box of a knob, where a user types a value. */
inline juce::Label* textBoxOf (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

/** Types a value into a knob's text box and confirms it, as a user does with Return. */
inline void typeValue (juce::Slider& knob, const juce::String& text)
{
    if (auto* label = textBoxOf (knob))
        label->setText (text, juce::sendNotificationSync);
    else
        ADD_FAILURE() << "the knob has no text box";
}
} // namespace editor_testing
