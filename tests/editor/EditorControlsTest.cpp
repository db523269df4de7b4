/*
 * Checks each editor control against its parameter, driving the controls with simulated clicks,
 * drags, wheel turns and typed text. A binding table maps each parameter ID to its control.
 * HostRecorder captures the begin, change and end events the host sees, so gesture framing and
 * order can be checked. Other tests check knob drawing and text, RESET's order and scope, the
 * band-shading property, and the level meters. The meters are fed through processBlock and read
 * after editor->timerCallback() ticks.
 */
#include "EditorTestHelpers.h"
#include "look/RVEQPalette.h"
#include "support/Rendering.h"

#include <cmath>
#include <functional>
#include <map>

using namespace editor_testing;
using namespace testing_helpers;
using Kind = HostRecorder::Kind;
namespace Id = ParameterIds;

namespace
{
// One row pairs a parameter ID with an accessor. The accessor finds the control only when called,
// so the table can be built before any editor exists.
struct Binding
{
    const char* id;
    std::function<juce::Component*(EditorControls&)> control;
};

/** The bound controls and their parameters. */
std::vector<Binding> bindings()
{
    std::vector<Binding> rows {
        { Id::inputGain, [] (EditorControls& c) { return c.inputGain; } },
        { Id::outputGain, [] (EditorControls& c) { return c.outputGain; } },
        { Id::highPass, [] (EditorControls& c) { return c.lowCut; } },
        { Id::lowPass, [] (EditorControls& c) { return c.highCut; } },
        { Id::filtersOn, [] (EditorControls& c) { return c.filters; } },
        { Id::eqOn, [] (EditorControls& c) { return c.eq; } },
        { Id::bypass, [] (EditorControls& c) { return c.bypass; } },
        { Id::phase, [] (EditorControls& c) { return c.polarity; } },
        { Id::highPassOn, [] (EditorControls& c) { return c.lowCutOn; } },
        { Id::lowPassOn, [] (EditorControls& c) { return c.highCutOn; } },
        { Id::analogMatch, [] (EditorControls& c) { return c.analogMatch; } },
        { Id::stereoMode, [] (EditorControls& c) { return c.stereoMode; } },
    };

    // One placement switch for each of the eight sections.
    for (size_t k = 0; k < 8; ++k)
        rows.push_back ({ Id::placement[k], [k] (EditorControls& c) { return c.placement[k]; } });

    // Each of the six bands has an on switch, a frequency box and a gain box.
    for (size_t b = 0; b < 6; ++b)
    {
        rows.push_back ({ Id::bandOn[b], [b] (EditorControls& c) { return c.bandOn[b]; } });
        rows.push_back ({ Id::bandFreq[b], [b] (EditorControls& c) { return c.bandFreq[b]; } });
        rows.push_back ({ Id::bandGain[b], [b] (EditorControls& c) { return c.bandGain[b]; } });
    }

    // There are only four Q boxes: Q box q belongs to band q+1, so the first and last bands have
    // none.
    for (size_t q = 0; q < 4; ++q)
        rows.push_back ({ Id::bandQ[q + 1], [q] (EditorControls& c) { return c.bandQ[q]; } });

    return rows;
}

/** A legal plain value at a normalised position of the parameter's range. */
float plainAt (RVEQAudioProcessor& processor, const char* id, float normalised)
{
    const auto& range = processor.getParameterTree().getParameter (id)->getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (normalised));
}
} // namespace

TEST_F (EditorTest, EveryControlMovesItsParameterAndFollowsTheHost)
{
    const auto rows = bindings();
    // The row count must equal ParameterTable::numControls, so a control added without a binding
    // fails here.
    ASSERT_EQ (rows.size(), (size_t) ParameterTable::numControls);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto* control = row.control (controls);
        ASSERT_NE (control, nullptr);

        // Sliders are checked both ways: set from the control at 30% of the range, then from the
        // host at 80%. Each is compared with a small tolerance, because values pass through
        // normalisation.
        if (auto* slider = dynamic_cast<juce::Slider*> (control))
        {
            const auto value = plainAt (processor, row.id, 0.3f);
            slider->setValue (value, juce::sendNotificationSync);
            EXPECT_NEAR (plainValue (processor, row.id), value, 1e-4f);

            const auto fromHost = plainAt (processor, row.id, 0.8f);
            setPlainValue (processor, row.id, fromHost);
            EXPECT_NEAR (slider->getValue(), fromHost, 1e-3);
        }
        else if (auto* button = dynamic_cast<juce::ToggleButton*> (control))
        {
            // The click must turn the switch on, so this expects every bound switch to start at 0.
            mouse::click (*button);
            EXPECT_EQ (plainValue (processor, row.id), 1.0f);

            setPlainValue (processor, row.id, 0.0f);
            EXPECT_FALSE (button->getToggleState());
        }
        else
        {
            // A control of any other type fails the row instead of being skipped.
            ADD_FAILURE() << "neither a slider nor a switch";
        }
    }
}

TEST_F (EditorTest, DraggingAValueBoxSwitchesItsSectionAndBandOnEachAsItsOwnGesture)
{
    // The recorder captures only events from here on, so the checks see just this drag.
    HostRecorder host (processor);
    mouse::drag (*controls.bandGain[2], { 40.0f, 0.0f });

    EXPECT_GT (plainValue (processor, Id::mid1Gain), 0.0f);
    EXPECT_EQ (plainValue (processor, Id::eqOn), 1.0f);
    EXPECT_EQ (plainValue (processor, Id::mid1On), 1.0f);

    for (const auto* id : { Id::mid1Gain, Id::eqOn, Id::mid1On })
        EXPECT_TRUE (host.isFramedByOneGesture (id)) << id;

    // Inside the drag's own gesture, "eqOn" first, one gesture closed before the next opens.
    EXPECT_LT (host.indexOf (Kind::begin, Id::mid1Gain), host.indexOf (Kind::begin, Id::eqOn));
    // The gesture for eqOn must end before mid1On's begins, so the two never overlap.
    EXPECT_LT (host.indexOf (Kind::end, Id::eqOn), host.indexOf (Kind::begin, Id::mid1On));
    // Both switch gestures nest inside the gain drag's gesture, which ends last.
    EXPECT_LT (host.indexOf (Kind::end, Id::mid1On), host.indexOf (Kind::end, Id::mid1Gain));
    // Exactly these three parameters are touched, in this order; no other band or section is
    // switched.
    EXPECT_EQ (host.touchedIds(), (juce::StringArray { Id::mid1Gain, Id::eqOn, Id::mid1On }));

    // Every later touch switches on again, with a gesture, though both are on already.
    host.events.clear();
    // Both switches are already on, yet the frequency drag still frames one gesture for each.
    mouse::drag (*controls.bandFreq[2], { 10.0f, 0.0f });
    EXPECT_EQ (host.count (Kind::begin, Id::eqOn), 1);
    EXPECT_EQ (host.count (Kind::begin, Id::mid1On), 1);
}

TEST_F (EditorTest, AWindowClosedMidDragEndsTheControlsGesture)
{
    HostRecorder host (processor);

    // A knob and a value box, pressed and moved but never released when the window closes.
    for (auto* slider : { controls.inputGain, controls.bandGain[2] })
    {
        const auto start = mouse::centreOf (*slider);
        slider->mouseDown (mouse::at (*slider, start));
        slider->mouseDrag (mouse::at (*slider, start + juce::Point<float> (20.0f, -20.0f)));
    }

    // Destroying the editor while both sliders are still held must end each open gesture.
    editor.reset();

    for (const auto* id : { Id::inputGain, Id::mid1Gain })
        EXPECT_TRUE (host.isFramedByOneGesture (id)) << id;
}

TEST_F (EditorTest, WheelDoubleClickAndTypedValueSwitchOnToo)
{
    struct Path
    {
        const char* name;
        std::function<void (EditorControls&)> touch;
        const char* section;
        const char* own;
        const char* edited;
    };

    // Each path names the section switch, the band's own switch and the edited parameter that the
    // touch must affect.
    const Path paths[] = {
        { "wheel on the mid 2 Q box",
          [] (EditorControls& c) {
              juce::MouseWheelDetails wheel {};
              wheel.deltaY = 0.5f;
              auto& box = *c.bandQ[2];
              box.mouseWheelMove (mouse::at (box, mouse::centreOf (box), {}), wheel);
          },
          Id::eqOn, Id::mid2On, Id::mid2Q },
        { "double-click on the high-cut knob",
          [] (EditorControls& c) {
              auto& knob = *c.highCut;
              knob.mouseDoubleClick (mouse::at (knob, mouse::centreOf (knob), mouse::left, nullptr, 2));
          },
          Id::filtersOn, Id::lowPassOn, Id::lowPass },
        { "typed value in the low-cut knob", [] (EditorControls& c) { typeValue (*c.lowCut, "150"); }, Id::filtersOn,
          Id::highPassOn, Id::highPass },
    };

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path.name);
        // A fresh editor for each path, so one path's state cannot carry into the next.
        reopen();

        // The double-click returns to the default, so start elsewhere.
        setPlainValue (processor, path.edited, plainAt (processor, path.edited, 0.5f));
        const auto before = plainValue (processor, path.edited);

        HostRecorder host (processor);
        path.touch (controls);

        EXPECT_NE (plainValue (processor, path.edited), before);
        EXPECT_EQ (plainValue (processor, path.section), 1.0f);
        EXPECT_EQ (plainValue (processor, path.own), 1.0f);
        EXPECT_TRUE (host.isFramedByOneGesture (path.section));
        EXPECT_TRUE (host.isFramedByOneGesture (path.own));

        // All three go back to 0, so the next path starts with its switches off.
        for (const auto* id : { path.section, path.own, path.edited })
            setPlainValue (processor, id, 0.0f);
    }
}

TEST_F (EditorTest, APlainClickOnAValueBoxKeepsItsValue)
{
    // Near the box's left end, where a track would put its minimum.
    auto& box = *controls.bandGain[2];
    // 4 pixels in from the left edge, halfway down the box.
    const juce::Point<float> nearLeft (4.0f, (float) box.getHeight() / 2.0f);
    box.mouseDown (mouse::at (box, nearLeft));
    box.mouseUp (mouse::at (box, nearLeft, {}));

    // A press and release without movement must leave the gain at 0, not jump to where the mouse
    // is.
    EXPECT_EQ (plainValue (processor, Id::mid1Gain), 0.0f);
    EXPECT_EQ (box.getValue(), 0.0);
}

TEST_F (EditorTest, KnobTextBoxesTakeTheLookAndFeelsColours)
{
    // Made before the knob joined the editor, a text box would keep the default look's colours.
    const auto& look = editor->getLookAndFeel();
    const juce::LookAndFeel_V4 defaultLook;
    const std::pair<int, int> colours[] { { juce::Label::outlineColourId, juce::Slider::textBoxOutlineColourId },
                                          { juce::Label::backgroundColourId, juce::Slider::textBoxBackgroundColourId },
                                          { juce::Label::textColourId, juce::Slider::textBoxTextColourId } };

    for (auto* knob : { controls.inputGain, controls.outputGain, controls.lowCut, controls.highCut })
    {
        const auto* box = textBoxOf (*knob);
        ASSERT_NE (box, nullptr);

        for (const auto& [labelColour, lookColour] : colours)
        {
            // The editor's colour must differ from the default look's, or the check below could
            // pass with the wrong colours.
            ASSERT_NE (look.findColour (lookColour), defaultLook.findColour (lookColour)) << lookColour;
            EXPECT_EQ (box->findColour (labelColour), look.findColour (lookColour)) << knob->getName();
        }
    }
}

TEST_F (EditorTest, KnobsPointAtTheirValueAndReadItInTheirUnit)
{
    // A knob turns clockwise from half past seven (its minimum) to half past four (its maximum):
    // the dot at the pointer's tip lies below and left of the centre at the minimum, below and
    // right at the maximum; the text box reads the value in the knob's unit.
    struct Case
    {
        const char* id;
        juce::Slider* EditorControls::*knob;
        bool atMaximum;
        const char* text;
    };

    const Case cases[] = {
        { Id::inputGain, &EditorControls::inputGain, false, "-24.0 dB" },
        { Id::outputGain, &EditorControls::outputGain, true, "24.0 dB" },
        { Id::highPass, &EditorControls::lowCut, false, "20 Hz" },
        { Id::highPass, &EditorControls::lowCut, true, "500 Hz" },
        { Id::lowPass, &EditorControls::highCut, false, "2000 Hz" },
        { Id::lowPass, &EditorControls::highCut, true, "22000 Hz" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + (c.atMaximum ? " at its maximum" : " at its minimum"));
        const auto& range = processor.getParameterTree().getParameter (c.id)->getNormalisableRange();
        // Each case pins the parameter to one end of its range.
        setPlainValue (processor, c.id, c.atMaximum ? range.end : range.start);

        auto& knob = *(controls.*c.knob);
        const auto* box = textBoxOf (knob);
        ASSERT_NE (box, nullptr);
        // The box must show the unit: for example, "-24.0 dB" at the input gain minimum.
        EXPECT_EQ (box->getText(), juce::String (c.text));

        // The dial fills the square above the 20-pixel text box, 9 pixels in from its sides.
        const auto image = rendering::render (knob);
        const auto centreX = (float) knob.getWidth() / 2.0f;
        // The dial's centre is the middle of the square above the 20-pixel text box.
        const auto centreY = (float) (knob.getHeight() - 20) / 2.0f;
        // For example, a knob 80 wide and 100 high gives min(80, 80) = 80, less 18 is 62, halved
        // is a radius of 31.
        const auto radius = ((float) std::min (knob.getWidth(), knob.getHeight() - 20) - 18.0f) / 2.0f;
        // 0.72 of the radius along a 45-degree diagonal. With radius 31 that is 22.32 × 0.7071,
        // about 15.8 pixels across and down from the centre.
        const auto offset = 0.72f * radius * std::sqrt (0.5f);
        const auto dotAt = [&] (float side) {
            return image.getPixelAt ((int) (centreX + side * offset), (int) (centreY + offset));
        };
        const auto tipSide = c.atMaximum ? 1.0f : -1.0f;
        const auto fill = knob.findColour (juce::Slider::rotarySliderFillColourId, true);

        // The pixel on the tip's side must be within 8 of the fill colour. Its mirror on the other
        // side must be more than 60 away, so a dot drawn on both sides fails.
        EXPECT_LE (rendering::channelDistance (dotAt (tipSide), fill), 8);
        EXPECT_GT (rendering::channelDistance (dotAt (-tipSide), fill), 60);
    }
}

TEST_F (EditorTest, GainKnobsSwitchNothing)
{
    HostRecorder host (processor);
    mouse::drag (*controls.inputGain, { 0.0f, -30.0f });
    mouse::drag (*controls.outputGain, { 0.0f, 30.0f });

    // Only the two gains appear: unlike the band boxes, a gain knob switches on no section.
    EXPECT_EQ (host.touchedIds(), (juce::StringArray { Id::inputGain, Id::outputGain }));
    EXPECT_TRUE (host.isFramedByOneGesture (Id::inputGain));
    EXPECT_TRUE (host.isFramedByOneGesture (Id::outputGain));
}

TEST_F (EditorTest, ResetReturnsFiltersAndBandsToDefaultsWithOneGestureEach)
{
    // Everything away from its default and switched on.
    for (const int i : ParameterTable::controlRows)
    {
        const auto& definition = ParameterTable::entries[(size_t) i];
        processor.getParameterTree()
            .getParameter (definition.id)
            ->setValueNotifyingHost (definition.kind == ParameterKind::toggle ? 1.0f : 0.7f);
    }

    // These parameters lie outside RESET's scope, so their values must survive it.
    const auto kept =
        std::vector<const char*> { Id::eqOn,       Id::bypass,      Id::phase,     Id::inputGain,
                                   Id::outputGain, Id::analogMatch, Id::stereoMode };
    std::map<juce::String, float> keptValues;
    for (const auto* id : kept)
        keptValues[id] = plainValue (processor, id);

    // RESET is clicked twice. Its lit state toggles each time, but both clicks must reset the same
    // parameters in the same order.
    for (const auto lit : { true, false })
    {
        SCOPED_TRACE (lit ? "first click" : "second click");
        HostRecorder host (processor);
        mouse::click (*controls.reset);

        EXPECT_EQ (controls.reset->getToggleState(), lit);

        // The order of gesture begins is the order in which RESET writes its parameters.
        juce::StringArray resetOrder;
        for (const auto& event : host.events)
            if (event.kind == Kind::begin)
                resetOrder.add (event.id);

        juce::StringArray expectedOrder;
        for (const auto* id : RVEQAudioProcessorEditor::resetParameterIds)
            expectedOrder.add (id);
        EXPECT_EQ (resetOrder, expectedOrder);
        // The reset list is expected to hold 35 IDs.
        EXPECT_EQ (expectedOrder.size(), 35);

        for (const auto* id : RVEQAudioProcessorEditor::resetParameterIds)
        {
            EXPECT_TRUE (host.isFramedByOneGesture (id)) << id;
            const auto index = ParameterTable::indexOf (id);
            EXPECT_EQ (plainValue (processor, id), ParameterTable::entries[(size_t) index].defaultValue) << id;
        }

        for (const auto* id : kept)
        {
            EXPECT_EQ (host.count (Kind::change, id), 0) << id;
            EXPECT_EQ (plainValue (processor, id), keptValues[id]) << id;
        }
    }
}

TEST_F (EditorTest, BandActiveFollowsOnlyTheBandsOwnSwitch)
{
    // A box counts as shaded when its "bandActive" property is true; a box without the property
    // counts as unshaded.
    auto shaded = [] (juce::Slider* box) { return (bool) box->getProperties().getWithDefault ("bandActive", false); };

    for (size_t band = 0; band < 6; ++band)
    {
        SCOPED_TRACE (band);

        // "eqOn" off and bypass on do not matter.
        for (size_t b = 0; b < 6; ++b)
            setPlainValue (processor, Id::bandOn[b], b == band ? 1.0f : 0.0f);
        setPlainValue (processor, Id::eqOn, 0.0f);
        setPlainValue (processor, Id::bypass, 1.0f);
        editor->timerCallback();

        for (size_t b = 0; b < 6; ++b)
        {
            EXPECT_EQ (shaded (controls.bandFreq[b]), b == band) << b;
            EXPECT_EQ (shaded (controls.bandGain[b]), b == band) << b;
            // Q boxes exist only for bands 1 to 4, and sit at index b-1.
            if (b >= 1 && b <= 4)
            {
                EXPECT_EQ (shaded (controls.bandQ[b - 1]), b == band) << b;
            }
        }

        // Controls that belong to no band never get the property at all, not even as false.
        EXPECT_FALSE (controls.inputGain->getProperties().contains ("bandActive"));
        EXPECT_FALSE (controls.lowCut->getProperties().contains ("bandActive"));
    }

    // Switched off, with "eqOn" on: grey at the next tick.
    setPlainValue (processor, Id::eqOn, 1.0f);
    setPlainValue (processor, Id::bandOn[5], 0.0f);
    editor->timerCallback();
    // The shading is read from bandOn alone, so band 5 turns grey at the next tick.
    EXPECT_FALSE (shaded (controls.bandGain[5]));
}

TEST_F (EditorTest, MetersRiseAtOnceAndFallByATickRate)
{
    // Two channels at 48 kHz in 512-sample blocks, for a known block length.
    setLayout (processor, 2);
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    auto feed = [&] (float sample) {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), sample, 512);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    };

    // Before any audio is fed, the meters rest at their -100 dB floor.
    for (int slot = 0; slot < 2; ++slot)
        EXPECT_EQ (editor->getShownInputDb (slot), -100.0f);

    // A full-scale block: from -100 to 0 dB at the next tick.
    feed (1.0f);
    editor->timerCallback();
    for (int slot = 0; slot < 2; ++slot)
    {
        // The rise is immediate: one tick goes from -100 to 0 dB. The output meter is given 0.01
        // dB of slack.
        EXPECT_EQ (editor->getShownInputDb (slot), 0.0f);
        EXPECT_NEAR (editor->getShownOutputDb (slot), 0.0f, 0.01f);
    }

    // Then silence: 1.2 dB per tick, 60 dB in 50 ticks.
    feed (0.0f);
    editor->timerCallback();
    // After silence, the first tick takes off 1.2 dB, so -1.2 dB is shown.
    EXPECT_NEAR (editor->getShownInputDb (0), -1.2f, 1e-5f);

    for (int tick = 1; tick < 50; ++tick)
        editor->timerCallback();

    for (int slot = 0; slot < 2; ++slot)
    {
        EXPECT_NEAR (editor->getShownInputDb (slot), -60.0f, 1e-3f);
        // Fifty ticks at 1.2 dB each reach -60 dB on both channels.
        EXPECT_NEAR (editor->getShownOutputDb (slot), -60.0f, 0.02f);
    }
}

TEST_F (EditorTest, APeakInABlockBetweenTwoTicksShowsAtTheNext)
{
    // 64-sample blocks at 48 kHz: about 25 blocks a tick, and only the last one's level is
    // the processor's current level.
    setLayout (processor, 2);
    processor.setRateAndBufferSizeDetails (48000.0, 64);
    processor.prepareToPlay (48000.0, 64);

    // Each block is silent apart from one sample at index 10, with a separate level per channel.
    auto feed = [&] (float left, float right) {
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        buffer.setSample (0, 10, left);
        buffer.setSample (1, 10, right);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    };
    auto silence = [&] (int blocks) {
        for (int i = 0; i < blocks; ++i)
            feed (0.0f, 0.0f);
    };

    // 20·log10 gives about -6.02 dB for 0.5 and -12.04 dB for 0.25.
    const auto half = 20.0f * std::log10 (0.5f), quarter = 20.0f * std::log10 (0.25f);

    // The peak block comes first and 24 silent blocks follow. The peak must still show at the
    // tick, although the last block's level is silence.
    feed (0.5f, 0.25f);
    silence (24);
    editor->timerCallback();

    for (int slot = 0; slot < 2; ++slot)
        EXPECT_NEAR (editor->getShownInputDb (slot), half, 1e-3f) << slot;
    // With default settings the output meters show each channel's own peak: half on the left,
    // quarter on the right.
    EXPECT_NEAR (editor->getShownOutputDb (0), half, 0.01f);
    EXPECT_NEAR (editor->getShownOutputDb (1), quarter, 0.01f);

    // Shown once: the next tick falls from it.
    silence (25);
    editor->timerCallback();
    EXPECT_NEAR (editor->getShownInputDb (0), half - 1.2f, 1e-3f);
    EXPECT_NEAR (editor->getShownOutputDb (1), quarter - 1.2f, 0.01f);

    // A peak from before the window opened is not shown when it opens.
    feed (1.0f, 1.0f);
    silence (24);
    // The reopened editor must start from the floor and not show the peak fed before it existed.
    reopen();
    editor->timerCallback();
    for (int slot = 0; slot < 2; ++slot)
    {
        EXPECT_EQ (editor->getShownInputDb (slot), -100.0f) << slot;
        EXPECT_EQ (editor->getShownOutputDb (slot), -100.0f) << slot;
    }
}
