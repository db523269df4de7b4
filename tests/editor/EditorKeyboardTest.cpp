// The editor in a window on a screen: keyboard focus exists only for a window that shows, so these
// run on a virtual display of their own.

#include "editor/EditorTestHelpers.h"

#include <map>
#include <tuple>

namespace juce
{
// The framework's own message loop step, as its plug-in wrappers run it on their message thread.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

using namespace editor_testing;
namespace Id = ParameterIds;

namespace
{
/** A press and release at a point in the window, as the window system hands them over. */
void click (juce::ComponentPeer& peer, juce::Point<float> where)
{
    // Far apart in time, so that no two clicks count as a double-click.
    static auto time = juce::Time::currentTimeMillis();
    time += 1000;

    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, mouse::left,
                           juce::MouseInputSource::defaultPressure, 0.0f, time);
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, juce::ModifierKeys(),
                           juce::MouseInputSource::defaultPressure, 0.0f, time + 100);
}

/** Puts the window on the virtual screen, as a host opens it; its peer, or null. */
juce::ComponentPeer* showOnScreen (juce::Component& window)
{
    window.addToDesktop (0);
    window.setVisible (true);
    return window.getPeer();
}

/** Runs what the message loop holds, as a host's loop would between events. */
void dispatchPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

std::map<juce::String, float> allValues (RVEQAudioProcessor& processor)
{
    std::map<juce::String, float> values;
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            values[withId->paramID] = withId->getValue();
    return values;
}
} // namespace

TEST_F (EditorTest, ReturnAfterAClickInTheWindowIsLeftToTheHost)
{
    auto* peer = showOnScreen (*editor);
    ASSERT_NE (peer, nullptr);
    ASSERT_TRUE (editor->isShowing());

    // A click on RESET or on a switch would give it the focus; a click elsewhere passes the focus
    // on to the first switch that takes it. A switch with the focus clicks itself on Return.
    const std::tuple<const char*, juce::Component*, juce::Point<float>> clicks[] {
        { "the display away from its markers", controls.display, { 40.0f, 20.0f } },
        { "a knob", controls.inputGain, mouse::centreOf (*controls.inputGain) },
        { "RESET", controls.reset, mouse::centreOf (*controls.reset) },
        { "BYPASS", controls.bypass, mouse::centreOf (*controls.bypass) },
        { "a band switch", controls.bandOn[2], mouse::centreOf (*controls.bandOn[2]) },
    };

    for (const auto& [what, component, where] : clicks)
    {
        SCOPED_TRACE (what);
        juce::Component::unfocusAllComponents(); // each click starts with nothing focused

        click (*peer, editor->getLocalPoint (component, where));
        dispatchPendingMessages();

        // A change the user made after the click, which a reset would undo.
        processor.getParameterTree().getParameter (Id::mid1Gain)->setValueNotifyingHost (0.75f);
        const auto before = allValues (processor);

        EXPECT_FALSE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey))) << "the window used the key";
        dispatchPendingMessages(); // a switch clicks itself through a message
        EXPECT_EQ (allValues (processor), before);
    }
}

TEST_F (EditorTest, UndoKeysWorkOnlyWithTheWindowFocused)
{
    auto* peer = showOnScreen (*editor);
    ASSERT_NE (peer, nullptr);

    mouse::click (*controls.polarity);
    dispatchPendingMessages();
    ASSERT_EQ (testing_helpers::plainValue (processor, Id::phase), 1.0f);

    const juce::KeyPress undoKey ('z', juce::ModifierKeys::commandModifier, 0);
    const juce::KeyPress redoKeys[] { { 'z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0 },
                                      { 'y', juce::ModifierKeys::commandModifier, 0 } };

    // Without the focus, the keys are the host's.
    juce::Component::unfocusAllComponents();
    EXPECT_FALSE (peer->handleKeyPress (undoKey));
    EXPECT_EQ (testing_helpers::plainValue (processor, Id::phase), 1.0f);

    // A click on the background gives the window the focus.
    editor->mouseDown (mouse::at (*editor, { 5.0f, 300.0f }));
    ASSERT_TRUE (editor->hasKeyboardFocus (false));
    EXPECT_TRUE (peer->handleKeyPress (undoKey));
    EXPECT_EQ (testing_helpers::plainValue (processor, Id::phase), 0.0f);

    for (const auto& redo : redoKeys)
    {
        EXPECT_TRUE (peer->handleKeyPress (redo));
        EXPECT_EQ (testing_helpers::plainValue (processor, Id::phase), 1.0f);
        EXPECT_TRUE (peer->handleKeyPress (undoKey));
    }

    EXPECT_FALSE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey))) << "Return stays the host's";
}

TEST_F (EditorTest, APresetsNameIsTypedInTheHeaderAndItsKeysStayThere)
{
    auto* peer = showOnScreen (*editor);
    ASSERT_NE (peer, nullptr);

    mouse::click (*controls.polarity);
    dispatchPendingMessages();

    auto& menu = editor->getPresetMenu();
    menu.choose (PresetMenu::saveAsItem);
    ASSERT_TRUE (menu.getNameEditor().hasKeyboardFocus (false));

    for (const auto character : juce::String ("Night mix"))
        EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (character, {}, character)));
    EXPECT_EQ (menu.getNameEditor().getText(), "Night mix");

    // Ctrl+Z while typing undoes typing, not the window's last edit.
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (testing_helpers::plainValue (processor, Id::phase), 1.0f);
    menu.getNameEditor().setText ("Night mix");

    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
    dispatchPendingMessages(); // the text box acts on Return from the message loop
    EXPECT_FALSE (menu.getNameEditor().isVisible());
    EXPECT_TRUE (settingsFile().getSiblingFile ("RV-EQ Presets/Night mix.xml").existsAsFile());
    editor->timerCallback();
    EXPECT_EQ (menu.getShownText(), "Night mix");

    // Escape drops a name half typed.
    menu.choose (PresetMenu::saveAsItem);
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('x', {}, 'x')));
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    dispatchPendingMessages();
    EXPECT_FALSE (menu.getNameEditor().isVisible());
    EXPECT_FALSE (settingsFile().getSiblingFile ("RV-EQ Presets/x.xml").exists());
}
