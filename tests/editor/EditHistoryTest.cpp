#include "EditorTestHelpers.h"
#include "support/HostRecorder.h"
#include "support/Mouse.h"

#include <gtest/gtest.h>

#include <functional>

using namespace editor_testing;
using namespace testing_helpers;
namespace Id = ParameterIds;
using Kind = HostRecorder::Kind;

namespace
{
/** Closes the step the last event made, as the message loop does after the event. */
void finishEvent (EditHistory& history)
{
    [[maybe_unused]] const auto closed = history.canUndo();
}

float plainAt (RVEQAudioProcessor& processor, const char* id, float normalised)
{
    const auto& range = processor.getParameterTree().getParameter (id)->getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (normalised));
}
} // namespace

TEST_F (EditorTest, EachEditInTheWindowIsUndoneAndRedoneWhole)
{
    struct Case
    {
        const char* name;
        std::function<void()> edit;
        std::function<void()> prepare = [] {};
    };

    const Case cases[] {
        { "a knob drag", [&] { mouse::drag (*controls.inputGain, { 0.0f, -30.0f }); } },
        // Dragging a value box also switches its band and the EQ in: one step with them.
        { "a value box drag", [&] { mouse::drag (*controls.bandGain[2], { 40.0f, 0.0f }); } },
        { "a marker drag",
          [&] {
              auto& display = *controls.display;
              const auto start = display.bandPoint (4);
              display.mouseDown (mouse::at (display, start));
              display.mouseDrag (mouse::at (display, start + juce::Point<float> (-60.0f, -25.0f)));
              display.mouseUp (mouse::at (display, start + juce::Point<float> (-60.0f, -25.0f), {}));
          } },
        { "a switch", [&] { mouse::click (*controls.polarity); } },
        { "RESET", [&] { mouse::click (*controls.reset); } },
        { "a preset load",
          [&] {
              auto& menu = editor->getPresetMenu();
              const auto items = menu.createMenu();
              for (juce::PopupMenu::MenuItemIterator it (items); it.next();)
                  if (it.getItem().text == "Kick drum")
                      menu.choose (it.getItem().itemID);
          } },
        // B starts as a copy of A; the host then changes it, which is not the window's step.
        { "an A/B switch", [&] { mouse::click (*controls.slotA); },
          [&] {
              mouse::click (*controls.slotB);
              finishEvent (editor->getEditHistory());
              setPlainValue (processor, Id::mid2Gain, 4.0f);
          } },
    };

    // Away from the defaults first, so that RESET changes everything it covers.
    for (const auto* id : { Id::mid1Gain, Id::lowGain, Id::highPass })
        setPlainValue (processor, id, plainAt (processor, id, 0.8f));

    auto& history = editor->getEditHistory();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.prepare();
        const auto before = allPlainValues (processor);
        c.edit();
        finishEvent (history);
        const auto after = allPlainValues (processor);
        ASSERT_NE (before, after);
        ASSERT_TRUE (history.canUndo());
        EXPECT_TRUE (controls.undo->isEnabled());

        {
            HostRecorder host (processor);
            mouse::click (*controls.undo);
            EXPECT_EQ (allPlainValues (processor), before) << "undone whole";

            // Each value the step changed goes back framed by a gesture, so the host records it.
            for (size_t row = 0; row < before.size(); ++row)
            {
                const auto* id = ParameterTable::entries[row].id;
                if (before[row] != after[row])
                {
                    EXPECT_TRUE (host.isFramedByOneGesture (id)) << id;
                }
                else
                {
                    EXPECT_EQ (host.count (Kind::change, id), 0) << id;
                }
            }
        }

        EXPECT_TRUE (controls.redo->isEnabled());
        mouse::click (*controls.redo);
        EXPECT_EQ (allPlainValues (processor), after) << "redone whole";
        EXPECT_FALSE (controls.redo->isEnabled());
        EXPECT_FALSE (controls.undo->getToggleState() || controls.redo->getToggleState()) << "never lit";
    }
}

TEST_F (EditorTest, TheHostsChangesAreNotTheWindowsToUndo)
{
    auto& history = editor->getEditHistory();
    mouse::click (*controls.polarity);
    finishEvent (history);

    // Automation, and the host's own undo, set values without the window's gestures.
    setPlainValue (processor, Id::mid2Gain, 5.0f);
    processor.getParameterTree().getParameter (Id::phase)->setValueNotifyingHost (0.0f);
    finishEvent (history);

    history.undo();
    EXPECT_EQ (plainValue (processor, Id::mid2Gain), 5.0f) << "automation is not undone";
    EXPECT_EQ (plainValue (processor, Id::phase), 0.0f) << "the window's own step puts back what it found";
    EXPECT_FALSE (history.canUndo());
}

TEST_F (EditorTest, TheHistoryHoldsAtLeastAHundredSteps)
{
    auto& history = editor->getEditHistory();
    for (int i = 0; i < 150; ++i)
    {
        mouse::click (*controls.polarity);
        finishEvent (history);
    }

    auto undone = 0;
    while (history.canUndo())
    {
        history.undo();
        ++undone;
    }

    EXPECT_GE (undone, 100);
    EXPECT_EQ (plainValue (processor, Id::phase), undone % 2 == 0 ? 0.0f : 1.0f);
}

TEST_F (EditorTest, ComparingSlotsSwapsTheSettingsWithGesturesAndKeepsTheOtherInTheSession)
{
    setPlainValue (processor, Id::mid1Gain, 6.0f);
    EXPECT_TRUE (controls.slotA->getToggleState());

    // Never used, A/B leaves the state as it always was.
    auto xml = juce::AudioProcessor::getXmlFromBinary (saveState (processor).getData(), (int) saveState (processor).getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName (Comparison::slotType.toString()), nullptr);

    // The first switch finds B a copy of A: nothing changes.
    {
        HostRecorder host (processor);
        mouse::click (*controls.slotB);
        EXPECT_TRUE (host.events.empty());
    }
    EXPECT_TRUE (controls.slotB->getToggleState());
    setPlainValue (processor, Id::mid1Gain, -3.0f);
    setPlainValue (processor, Id::highOn, 1.0f);

    {
        HostRecorder host (processor);
        mouse::click (*controls.slotA);
        EXPECT_EQ (plainValue (processor, Id::mid1Gain), 6.0f);
        EXPECT_EQ (plainValue (processor, Id::highOn), 0.0f);
        EXPECT_TRUE (host.isFramedByOneGesture (Id::mid1Gain));
        EXPECT_TRUE (host.isFramedByOneGesture (Id::highOn));
        EXPECT_EQ (host.count (Kind::change, Id::lowGain), 0);
    }

    // The switch is one step of the window's history.
    auto& history = editor->getEditHistory();
    history.undo();
    EXPECT_EQ (plainValue (processor, Id::mid1Gain), -3.0f);
    EXPECT_EQ (plainValue (processor, Id::highOn), 1.0f);
    history.redo();
    EXPECT_EQ (plainValue (processor, Id::mid1Gain), 6.0f);

    // B travels with the session, into another instance.
    const auto session = saveState (processor);
    RVEQAudioProcessor other;
    restoreState (other, session);
    RVEQAudioProcessorEditor otherEditor (other, settingsFile());
    auto otherControls = findControls (otherEditor);
    EXPECT_TRUE (otherControls.slotA->getToggleState());
    mouse::click (*otherControls.slotB);
    EXPECT_EQ (plainValue (other, Id::mid1Gain), -3.0f);
    EXPECT_EQ (plainValue (other, Id::highOn), 1.0f);

    // COPY puts the settings in use into the other slot.
    mouse::click (*otherControls.copySlot);
    mouse::click (*otherControls.slotA);
    EXPECT_EQ (plainValue (other, Id::mid1Gain), -3.0f);
}

TEST (Comparison, AStateWithASlotItDoesNotKnowIsSavedBackWhole)
{
    // What an instance restores it saves back: a child it has no use for survives, so a session
    // with a compare slot, opened and saved by a build that knows no A/B, keeps it.
    RVEQAudioProcessor processor;
    auto xml = juce::AudioProcessor::getXmlFromBinary (saveState (processor).getData(), (int) saveState (processor).getSize());
    ASSERT_NE (xml, nullptr);
    auto* slot = xml->createNewChildElement ("COMPARE");
    slot->setAttribute ("active", "B");
    slot->createNewChildElement ("PARAM")->setAttribute ("id", "mid1Gain");

    juce::MemoryBlock withSlot;
    juce::AudioProcessor::copyXmlToBinary (*xml, withSlot);
    restoreState (processor, withSlot);

    const auto saved = juce::AudioProcessor::getXmlFromBinary (saveState (processor).getData(), (int) saveState (processor).getSize());
    ASSERT_NE (saved, nullptr);
    const auto* kept = saved->getChildByName ("COMPARE");
    ASSERT_NE (kept, nullptr);
    EXPECT_TRUE (kept->isEquivalentTo (slot, false));
}

TEST_F (EditorTest, UndoPutsBackTheSlotAndThePresetInUseWithTheSettings)
{
    auto& history = editor->getEditHistory();

    // A holds 6 dB, B -3 dB; the window shows B.
    setPlainValue (processor, Id::mid1Gain, 6.0f);
    mouse::click (*controls.slotB);
    finishEvent (history);
    setPlainValue (processor, Id::mid1Gain, -3.0f);

    mouse::click (*controls.slotA);
    finishEvent (history);
    ASSERT_EQ (plainValue (processor, Id::mid1Gain), 6.0f);

    history.undo();
    EXPECT_EQ (plainValue (processor, Id::mid1Gain), -3.0f);
    EXPECT_TRUE (controls.slotB->getToggleState()) << "B's settings are in use again, and B is lit";
    mouse::click (*controls.slotA);
    EXPECT_EQ (plainValue (processor, Id::mid1Gain), 6.0f) << "A's settings were kept";
    finishEvent (history);

    // A preset load: undone, the box names the preset in use before it.
    auto& menu = editor->getPresetMenu();
    const auto items = menu.createMenu();
    for (juce::PopupMenu::MenuItemIterator it (items); it.next();)
        if (it.getItem().text == "Piano")
            menu.choose (it.getItem().itemID);
    finishEvent (history);
    editor->timerCallback();
    ASSERT_EQ (menu.getShownText(), "Piano");

    history.undo();
    EXPECT_EQ (plainValue (processor, Id::mid1Gain), 6.0f);
    EXPECT_EQ (menu.getShownText(), "PRESETS");
    history.redo();
    EXPECT_EQ (menu.getShownText(), "Piano");
}
