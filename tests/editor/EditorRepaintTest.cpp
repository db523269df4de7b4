// What the window's ticks repaint: nothing while nothing changes, and only the part that
// changed otherwise; and the layers it keeps as an image always equal a fresh paint.

#include "EditorTestHelpers.h"
#include "editor/EditorPainting.h"
#include "support/RepaintRecorder.h"

#include <cmath>

using namespace editor_testing;
using namespace testing_helpers;
namespace Id = ParameterIds;

namespace
{
class EditorRepaint : public EditorTest
{
protected:
    EditorRepaint()
    {
        processor.setRateAndBufferSizeDetails (48000.0, 256);
        processor.prepareToPlay (48000.0, 256);
    }

    /** Both timers' ticks, as the message loop runs them. */
    void tick()
    {
        editor->timerCallback();
        controls.display->timerCallback();
    }

    /** Ticks until the window has shown what it has, and forgets what that repainted. */
    void settle()
    {
        for (int i = 0; i < 20; ++i)
            tick();
        recorder.take();
    }

    void processBlock (float left, float right)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, 256);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, 256);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    /** Three blocks of a sine on both channels, its phase running on from the last. */
    void processTone (double hz, float amplitude)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        for (int block = 0; block < 3; ++block)
        {
            for (int i = 0; i < 256; ++i)
            {
                const auto sample = amplitude * (float) std::sin (phase);
                phase += juce::MathConstants<double>::twoPi * hz / 48000.0;
                buffer.setSample (0, i, sample);
                buffer.setSample (1, i, sample);
            }
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
        }
    }

    double phase = 0.0;

    /** The meters, in the window's order: input left, input right, output left, output right. */
    std::vector<juce::Component*> meters()
    {
        std::vector<juce::Component*> found;
        for (auto* child : editor->getChildren())
            if (dynamic_cast<LevelMeter*> (child) != nullptr)
                found.push_back (child);
        return found;
    }

    /** A card or panel area in reference units, as the window marks it at 1600 x 760. */
    static juce::Rectangle<int> marked (juce::Rectangle<int> reference) { return reference.expanded (1); }

    static juce::Rectangle<int> card (int column) { return marked ({ 178 + 156 * column, 452, 148, 258 }); }

    RepaintRecorder recorder { *editor };
};

juce::Image snapshot (juce::Component& window, float scale)
{
    return window.createComponentSnapshot (window.getLocalBounds(), true, scale);
}

/** How many pixels differ by more than `levels` in a channel. */
int differingPixels (const juce::Image& a, const juce::Image& b, int levels = 0)
{
    if (a.getBounds() != b.getBounds())
        return -1;

    auto differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += rendering::channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > levels ? 1 : 0;
    return differing;
}
} // namespace

TEST_F (EditorRepaint, AStillWindowRepaintsNothing)
{
    // Without audio, and with silence flowing until the analyser has settled on it.
    settle();
    tick();
    EXPECT_TRUE (recorder.take().isEmpty());

    for (int i = 0; i < 400; ++i)
    {
        processBlock (0.0f, 0.0f);
        tick();
    }

    recorder.take();
    processBlock (0.0f, 0.0f);
    tick();
    const auto areas = recorder.take();
    EXPECT_TRUE (areas.isEmpty()) << areas.getBounds().toString();
}

TEST_F (EditorRepaint, AMovingMeterRepaintsItsOwnAreaAlone)
{
    const auto all = meters();
    ASSERT_EQ (all.size(), 4u);
    settle();

    // Sound on the left only: the input meters, which show one level for all channels, and the
    // left output meter light up; the right output meter stays dark.
    processBlock (0.5f, 0.0f);
    editor->timerCallback();
    auto areas = recorder.take();

    for (const auto* meter : { all[0], all[1], all[2] })
    {
        EXPECT_TRUE (areas.containsRectangle (meter->getBounds())) << meter->getBounds().toString();
        areas.subtract (meter->getBounds());
    }
    EXPECT_TRUE (areas.isEmpty()) << "also repainted " << areas.getBounds().toString();

    // Falling 1.2 dB a tick, the meters light other segments at some ticks only: just those repaint.
    const auto lit = [this] {
        return std::array<int, 4> { EditorPainting::litSegments (editor->getShownInputDb (0)),
                                    EditorPainting::litSegments (editor->getShownInputDb (1)),
                                    EditorPainting::litSegments (editor->getShownOutputDb (0)),
                                    EditorPainting::litSegments (editor->getShownOutputDb (1)) };
    };

    processBlock (0.0f, 0.0f);
    auto stillTicks = 0;
    for (int i = 0; i < 40; ++i)
    {
        const auto before = lit();
        editor->timerCallback();
        const auto repainted = ! recorder.take().isEmpty();
        EXPECT_EQ (repainted, lit() != before) << "tick " << i;
        stillTicks += repainted ? 0 : 1;
    }
    EXPECT_GT (stillTicks, 0);
}

TEST_F (EditorRepaint, ASwitchRepaintsItsCardOrPanelHeaderAndNothingElse)
{
    struct Case
    {
        const char* id;
        std::vector<juce::Rectangle<int>> areas;
    };

    const auto header = [] (int x, int y, int w) { return marked ({ x, y, w, 37 }); };
    const auto eqButton = controls.eq->getBounds();
    const auto filtersButton = controls.filters->getBounds();

    // In turn from the defaults (all off): with "eqOn" on, "filtersOn" changes no panel's look.
    const std::vector<Case> cases {
        { Id::mid1On, { card (3) } },
        { Id::highPassOn, { card (0) } },
        { Id::lowPassOn, { card (7) } },
        { Id::eqOn, { header (170, 95, 1260), header (170, 410, 1260), eqButton } },
        { Id::filtersOn, { filtersButton } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        settle();
        setPlainValue (processor, c.id, plainValue (processor, c.id) >= 0.5f ? 0.0f : 1.0f);
        editor->timerCallback();
        auto areas = recorder.take();

        for (const auto& area : c.areas)
            EXPECT_TRUE (areas.containsRectangle (area)) << area.toString() << " not repainted";

        for (const auto& area : c.areas)
            areas.subtract (area);
        EXPECT_TRUE (areas.isEmpty()) << "also repainted " << areas.getBounds().toString();
    }
}

TEST_F (EditorRepaint, TheDisplayRepaintsForTheCurveAndAHeldMarkerOnly)
{
    settle();
    auto& display = *controls.display;
    const auto displayArea = display.getBounds();

    // The value box shows the new value at once; the display at its tick.
    setPlainValue (processor, Id::mid1Gain, 6.0f);
    recorder.take();
    display.timerCallback();
    EXPECT_EQ (recorder.take().getBounds(), displayArea) << "a value the curve draws";
    display.timerCallback();
    EXPECT_TRUE (recorder.take().isEmpty());

    // Held still, the marker is drawn brighter at every tick; let go, once more as it was.
    display.mouseDown (mouse::at (display, display.bandPoint (2)));
    recorder.take();
    for (int i = 0; i < 3; ++i)
    {
        display.timerCallback();
        EXPECT_EQ (recorder.take().getBounds(), displayArea) << "tick " << i << " while held";
    }

    display.mouseUp (mouse::at (display, display.bandPoint (2)));
    EXPECT_EQ (recorder.take().getBounds(), displayArea);
    display.timerCallback();
    EXPECT_TRUE (recorder.take().isEmpty());

    // A release that never arrives: the next press, on no marker, lets the marker go dim.
    display.mouseDown (mouse::at (display, display.bandPoint (2)));
    recorder.take();
    display.mouseDown (mouse::at (display, { 2.0f, 2.0f }));
    EXPECT_EQ (recorder.take().getBounds(), displayArea);
    display.timerCallback();
    EXPECT_TRUE (recorder.take().isEmpty());
}

TEST_F (EditorRepaint, AQuietToneRepaintsOnlyTheRowsItsTraceCrosses)
{
    // Above a low trace only the kept layers show, and below it the area's colour depends on
    // the row alone: a moving trace low in the plot repaints none of the rows above it.
    settle();
    const auto displayArea = controls.display->getBounds();
    auto traceRepaints = 0;

    for (int i = 0; i < 200; ++i)
    {
        processTone (1000.0, 0.003f);
        tick();
        const auto areas = recorder.take();

        if (i < 100) // the onset's splash settles first
            continue;

        for (const auto& area : areas)
        {
            if (area.intersects (displayArea))
            {
                ++traceRepaints;
                EXPECT_GT (area.getY(), displayArea.getCentreY()) << "tick " << i << ": " << area.toString();
            }
        }
    }

    EXPECT_GT (traceRepaints, 20) << "the tone must keep the trace moving for this to mean anything";
}

TEST_F (EditorRepaint, PaintingOnlyWhatIsMarkedKeepsTheWindowRight)
{
    // The window as a host's screen holds it: painted whole once, then after each tick only
    // where the window marked. It must always equal the window painted whole.
    auto screen = rendering::render (*editor);
    recorder.take();
    auto marked = 0.0, whole = 0.0;

    // Each tick, the screen is painted where the window marked; every so often it is compared.
    auto step = [&] (const juce::String& what, bool compare = true) {
        tick();
        const auto areas = recorder.take();
        for (const auto& area : areas)
            marked += (double) area.getWidth() * area.getHeight();
        whole += (double) editor->getWidth() * editor->getHeight();

        {
            juce::Graphics g (screen);
            g.reduceClipRegion (areas);
            editor->paintEntireComponent (g, false);
        }

        if (! compare)
            return;

        // The renderer rounds a partly covered pixel at a repaint's edge by a few levels, and
        // such pixels stay until the trace moves over them again; a column left unpainted where
        // the trace moved would be off by far more.
        ASSERT_EQ (differingPixels (screen, rendering::render (*editor), 4), 0) << what;
    };

    // A tone's onset splashes across the trace, which then falls back for some seconds; once
    // it has settled, only the columns round the tone move.
    for (int i = 0; i < 400; ++i)
    {
        if (i == 380)
            marked = whole = 0.0;

        processTone (1000.0, 0.5f);
        step ("a steady tone, tick " + juce::String (i), i % 25 == 0 || i >= 395);
    }

    EXPECT_LT (marked, whole * 0.05);

    for (int i = 0; i < 10; ++i)
    {
        processTone (i % 2 == 0 ? 60.0 : 15000.0, 0.2f);
        step ("a tone at the ends of the axis, tick " + juce::String (i));
    }

    setPlainValue (processor, Id::mid2On, 1.0f);
    setPlainValue (processor, Id::eqOn, 1.0f);
    step ("a band switched in");
    setPlainValue (processor, Id::mid2Gain, -9.0f);
    step ("a band's gain");

    for (int i = 0; i < 60; ++i)
        step ("the trace decaying in silence, tick " + juce::String (i));
}

TEST_F (EditorTest, KeptLayersEqualAFreshPaintAfterEveryChange)
{
    // One window through sizes, scales and switch changes, each compared with a window that
    // draws everything for the first time, straight through.
    setPlainValue (processor, Id::eqOn, 1.0f);
    for (const auto* id : Id::bandOn)
        setPlainValue (processor, id, 1.0f);
    editor->setSize (1600, 760);
    editor->timerCallback();
    snapshot (*editor, 1.0f);

    auto compare = [&] (const char* step, float scale) {
        SCOPED_TRACE (juce::String (step) + " at " + juce::String (editor->getWidth()) + " x "
                      + juce::String (editor->getHeight()) + ", scale " + juce::String (scale));
        // A small paint first makes the window keep its layers, or bring them up to date; the
        // whole window is then drawn from what it kept.
        editor->timerCallback();
        editor->createComponentSnapshot ({ 0, 0, 40, 40 }, true, scale);
        const auto kept = snapshot (*editor, scale);

        RVEQAudioProcessorEditor fresh (processor, settingsFile());
        fresh.setSize (editor->getWidth(), editor->getHeight());
        fresh.timerCallback();
        EXPECT_EQ (differingPixels (kept, snapshot (fresh, scale)), 0);
    };

    setPlainValue (processor, Id::mid1On, 0.0f);
    compare ("a band switched off", 1.0f);
    setPlainValue (processor, Id::highPassOn, 1.0f);
    setPlainValue (processor, Id::eqOn, 0.0f);
    compare ("the low cut on and the EQ off", 1.0f);
    compare ("a larger scale", 2.0f);
    setPlainValue (processor, Id::mid2On, 0.0f);
    compare ("a band switched off", 2.0f);
    compare ("a fractional scale", 1.5f);
    editor->setSize (800, 380);
    compare ("a smaller size", 1.5f);
    editor->setSize (2400, 1140);
    setPlainValue (processor, Id::eqOn, 1.0f);
    compare ("a larger size", 1.0f);
}
