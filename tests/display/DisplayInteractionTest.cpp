/*
 * Drives an RVEQDisplay with synthetic mouse events at the editor's reference size and checks,
 * through a HostRecorder on the same processor, which parameters change and how each edit is
 * framed by begin and end gesture events. The Interaction fixture owns the processor, the display
 * and the recorder, and its press, moveTo and release helpers forward to mouseDown, mouseDrag and
 * mouseUp, which tests call in that order. Cases cover picking the nearest marker, Alt-click
 * reset, Ctrl drags of Q, clamping to each band's range, and gestures ended by a following press
 * or by the editor closing mid-drag.
 */
#include "DisplayTestHelpers.h"
#include "editor/EditorTestHelpers.h"

#include <gtest/gtest.h>

using namespace testing_helpers;
using Kind = HostRecorder::Kind;
namespace Id = ParameterIds;

namespace
{
// At 1224 x 242 the plot runs from row 11 to row 231, so 0 dB lands on the whole pixel row 121,
// which the tie test relies on.
constexpr float width = 1224.0f;
constexpr float height = 242.0f;

/** A display at its size in the editor, and what the host hears from it. */
struct Interaction : public ::testing::Test
{
    // Sized before any press so that bandPoint and the hit test use the reference geometry.
    Interaction() { display.setSize ((int) width, (int) height); }

    // Normalised 0 to 1 value, the unit in which the Q test measures its step.
    float normalised (const char* id) { return processor.getParameterTree().getParameter (id)->getValue(); }

    void press (juce::Point<float> at, juce::ModifierKeys mods = mouse::left)
    {
        display.mouseDown (mouse::at (display, at, mods));
    }

    void moveTo (juce::Point<float> at, juce::ModifierKeys mods = mouse::left)
    {
        display.mouseDrag (mouse::at (display, at, mods));
    }

    // A release carries no modifier keys, as a real mouse-up has no button held.
    void release (juce::Point<float> at) { display.mouseUp (mouse::at (display, at, {})); }

    // Declared before display and host, which are built from it; members are constructed in
    // declaration order.
    RVEQAudioProcessor processor;
    RVEQDisplay display { processor };
    HostRecorder host { processor };
};
} // namespace

TEST_F (Interaction, APressGrabsTheNearestMarkerWithinTwentyPixelsTheLowerBandOnATie)
{
    // Low mid and mid 1 on the same spot, at 0 dB, whose y is a whole pixel.
    setPlainValue (processor, Id::lowMidFreq, 1000.0f);
    setPlainValue (processor, Id::mid1Freq, 1000.0f);
    // Drops the events of the setup above so that only the mouse's effects are counted.
    host.events.clear();
    const auto marker = display.bandPoint (1);
    ASSERT_EQ (marker, display.bandPoint (2));
    // With y exactly 121 the offsets of 20 and 19.9 pixels below measure exact distances.
    ASSERT_EQ (marker.y, 121.0f);

    // Exactly 20 pixels away: nothing at all, through the whole press.
    press (marker + juce::Point<float> (0.0f, 20.0f));
    moveTo (marker + juce::Point<float> (40.0f, 60.0f));
    release (marker + juce::Point<float> (40.0f, 60.0f));
    // A press that grabs nothing also leaves its drag and release without effect.
    EXPECT_TRUE (host.events.empty());

    // Just inside the strict 20 pixel limit; of the two tied markers the lower band, low mid,
    // wins.
    press (marker + juce::Point<float> (0.0f, 19.9f));
    EXPECT_EQ (plainValue (processor, Id::lowMidOn), 1.0f);
    EXPECT_EQ (plainValue (processor, Id::eqOn), 1.0f);
    EXPECT_EQ (plainValue (processor, Id::mid1On), 0.0f);
    EXPECT_EQ (host.count (Kind::begin, Id::lowMidGain), 1);
    EXPECT_EQ (host.count (Kind::begin, Id::lowMidFreq), 1);

    // The switches went without a gesture, at the press.
    EXPECT_EQ (host.count (Kind::begin, Id::eqOn), 0);
    EXPECT_EQ (host.count (Kind::begin, Id::lowMidOn), 0);
    release (marker);
}

TEST_F (Interaction, AltClickReturnsTheBandToItsDefaultsWithNoDragAfter)
{
    setPlainValue (processor, Id::mid1Freq, 2000.0f);
    setPlainValue (processor, Id::mid1Gain, 6.0f);
    setPlainValue (processor, Id::mid1Q, 5.0f);
    host.events.clear();
    const auto marker = display.bandPoint (2);

    // Alt-click switches the EQ and the band on and sets mid 1 back to 800 Hz, 0 dB and Q 2.
    press (marker, mouse::leftWithAlt);
    EXPECT_EQ (plainValue (processor, Id::eqOn), 1.0f);
    EXPECT_EQ (plainValue (processor, Id::mid1On), 1.0f);
    EXPECT_EQ (plainValue (processor, Id::mid1Freq), 800.0f);
    EXPECT_EQ (plainValue (processor, Id::mid1Gain), 0.0f);
    EXPECT_EQ (plainValue (processor, Id::mid1Q), 2.0f);

    // The drag after an Alt press moves nothing: frequency and gain stay at their defaults.
    moveTo (marker + juce::Point<float> (100.0f, -50.0f), mouse::leftWithAlt);
    release (marker + juce::Point<float> (100.0f, -50.0f));
    EXPECT_EQ (plainValue (processor, Id::mid1Freq), 800.0f);
    EXPECT_EQ (plainValue (processor, Id::mid1Gain), 0.0f);

    // Reset values go out as plain changes, with no begin or end around them.
    for (const auto& event : host.events)
        EXPECT_EQ (event.kind, Kind::change) << "no gestures for " << event.id;
}

TEST_F (Interaction, CtrlDragSetsTheQTenTimesFinerWhileCtrlIsHeld)
{
    struct Case
    {
        const char* name;
        juce::ModifierKeys whileMoving;
        float change;
    };

    // Ctrl at the press chooses a Q drag; the modifiers during the move set its scale. 100 pixels
    // up adds 0.05 normalised with Ctrl held and 0.5 without it.
    for (const auto& c :
         { Case { "Ctrl held", mouse::leftWithCtrl, 0.05f }, Case { "Ctrl released", mouse::left, 0.5f } })
    {
        SCOPED_TRACE (c.name);
        setPlainValue (processor, Id::lowMidQ, 0.9f);
        host.events.clear();
        const auto start = normalised (Id::lowMidQ);
        const auto marker = display.bandPoint (1);

        press (marker, mouse::leftWithCtrl);
        moveTo (marker + juce::Point<float> (37.0f, -100.0f), c.whileMoving);
        release (marker + juce::Point<float> (37.0f, -100.0f));

        ASSERT_GE (host.count (Kind::change, Id::lowMidQ), 1);
        // The last change sent for Q is compared with the normalised start plus the expected step.
        EXPECT_NEAR (host.events[(size_t) host.lastIndexOf (Kind::change, Id::lowMidQ)].value, start + c.change, 1e-5f);
        EXPECT_TRUE (host.isFramedByOneGesture (Id::lowMidQ));
        EXPECT_EQ (host.count (Kind::change, Id::lowMidFreq), 0) << "horizontal movement is ignored";
        EXPECT_EQ (host.count (Kind::change, Id::lowMidGain), 0);
    }

    // Far enough, the Q stops at the end of its range.
    const auto marker = display.bandPoint (1);
    press (marker, mouse::leftWithCtrl);
    // Ctrl released, 400 pixels up overshoots, so Q stops at its maximum of 12.
    moveTo (marker + juce::Point<float> (0.0f, -400.0f), mouse::left);
    release (marker);
    EXPECT_EQ (plainValue (processor, Id::lowMidQ), 12.0f);
}

TEST_F (Interaction, CtrlOnAShelfStartsAnOrdinaryDrag)
{
    // Band 0 is a shelf, so Ctrl gives an ordinary frequency and gain drag rather than a Q drag.
    const auto marker = display.bandPoint (0);
    press (marker, mouse::leftWithCtrl);
    moveTo (marker + juce::Point<float> (30.0f, -30.0f), mouse::leftWithCtrl);
    release (marker + juce::Point<float> (30.0f, -30.0f));

    EXPECT_TRUE (host.isFramedByOneGesture (Id::lowGain));
    EXPECT_TRUE (host.isFramedByOneGesture (Id::lowFreq));
    EXPECT_GT (plainValue (processor, Id::lowGain), 0.0f);
}

TEST_F (Interaction, ADragPlacesTheMarkerUnderThePointerWithinTheBandsRange)
{
    struct Band
    {
        int band;
        float lowest, highest;
    };

    // Each band's frequency limits; the drag target is their geometric mean, the middle of the log
    // axis, for example sqrt (20 x 2000) = 200 Hz for band 0.
    const Band bands[] = { { 0, 20.0f, 2000.0f },   { 1, 100.0f, 2000.0f },  { 2, 180.0f, 6000.0f },
                           { 3, 300.0f, 12000.0f }, { 4, 600.0f, 12000.0f }, { 5, 2000.0f, 22000.0f } };

    for (const auto& band : bands)
    {
        SCOPED_TRACE (band.band);
        // A fresh processor, view and recorder per band keep each band's events apart.
        RVEQAudioProcessor fresh;
        RVEQDisplay view (fresh);
        view.setSize ((int) width, (int) height);
        HostRecorder recorder (fresh);
        const auto b = (size_t) band.band;
        const auto marker = view.bandPoint (band.band);

        view.mouseDown (mouse::at (view, marker));

        // Inside: the marker goes under the pointer.
        const juce::Point<float> inside (view.xForFrequency (std::sqrt (band.lowest * band.highest)),
                                         view.yForGain (6.0f));
        view.mouseDrag (mouse::at (view, inside));
        EXPECT_NEAR (view.bandPoint (band.band).x, inside.x, 1.0f);
        EXPECT_NEAR (plainValue (fresh, Id::bandGain[b]), 6.0f, 0.05f);

        // Above and left of the display, then below and right: each end of the band's own range.
        view.mouseDrag (mouse::at (view, { -50.0f, -50.0f }));
        EXPECT_EQ (plainValue (fresh, Id::bandGain[b]), 15.0f);
        EXPECT_EQ (plainValue (fresh, Id::bandFreq[b]), band.lowest);

        view.mouseDrag (mouse::at (view, { width + 50.0f, height + 50.0f }));
        EXPECT_EQ (plainValue (fresh, Id::bandGain[b]), -15.0f);
        EXPECT_EQ (plainValue (fresh, Id::bandFreq[b]), band.highest);

        view.mouseUp (mouse::at (view, { width + 50.0f, height + 50.0f }, {}));

        // Exactly one gesture per edited parameter around all of its changes, and nothing else framed.
        EXPECT_TRUE (recorder.isFramedByOneGesture (Id::bandGain[b]));
        EXPECT_TRUE (recorder.isFramedByOneGesture (Id::bandFreq[b]));
        // The press also switched on the EQ and the band, so those two appear among the touched
        // parameters.
        EXPECT_EQ (recorder.touchedIds(),
                   (juce::StringArray { Id::eqOn, Id::bandOn[b], Id::bandGain[b], Id::bandFreq[b] }));
    }
}

TEST_F (Interaction, ALostReleaseIsEndedByTheNextPress)
{
    const auto lowMid = display.bandPoint (1);
    press (lowMid);
    moveTo (lowMid + juce::Point<float> (5.0f, 5.0f));

    // No release arrives; the next press is on another marker.
    const auto highMid = display.bandPoint (4);
    // Pressing another marker without a release must first end low mid's gestures.
    press (highMid);
    release (highMid);

    EXPECT_TRUE (host.isFramedByOneGesture (Id::lowMidGain));
    EXPECT_TRUE (host.isFramedByOneGesture (Id::lowMidFreq));
    // Low mid's end comes before high mid's begin, so the two gestures never overlap.
    EXPECT_LT (host.indexOf (Kind::end, Id::lowMidFreq), host.indexOf (Kind::begin, Id::highMidGain));
    EXPECT_EQ (host.count (Kind::begin, Id::highMidGain), 1);
    EXPECT_EQ (host.count (Kind::end, Id::highMidGain), 1);
}

TEST (DisplayInteraction, AnEditorClosedMidDragEndsEveryGesture)
{
    for (const auto ctrl : { false, true })
    {
        SCOPED_TRACE (ctrl ? "Q drag" : "frequency and gain drag");
        // A temporary folder holds the editor's size settings.
        const TemporaryFolder settings;
        RVEQAudioProcessor processor;
        HostRecorder host (processor);

        {
            // The editor is destroyed at the closing brace of this block while the drag is still
            // held, with no mouseUp.
            RVEQAudioProcessorEditor editor (processor, editor_testing::sizeSettingsIn (settings));
            auto& display = *editor_testing::findControls (editor).display;
            const auto marker = display.bandPoint (2);
            const auto mods = ctrl ? mouse::leftWithCtrl : mouse::left;
            display.mouseDown (mouse::at (display, marker, mods));
            display.mouseDrag (mouse::at (display, marker + juce::Point<float> (10.0f, -10.0f), mods));
        }

        // Only the parameters the chosen drag touched are checked for a closed gesture.
        if (ctrl)
        {
            EXPECT_TRUE (host.isFramedByOneGesture (Id::mid1Q));
        }
        else
        {
            EXPECT_TRUE (host.isFramedByOneGesture (Id::mid1Gain));
            EXPECT_TRUE (host.isFramedByOneGesture (Id::mid1Freq));
        }
    }
}
