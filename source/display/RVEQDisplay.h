#pragma once

#include "Analyser.h"
#include "DisplayGeometry.h"
#include "processor/PluginProcessor.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

/** The editor's graph: grid, live spectrum of the incoming audio, the combined response of
    the active filters and one marker per band, all redrawn from the parameter values at every
    33 ms tick. It keeps no copy of any parameter; while it exists the processor feeds it. */
class RVEQDisplay final : public juce::Component, public juce::SettableTooltipClient, public juce::Timer
{
public:
    /** Registers as a consumer of the processor's analyser feed and starts the tick. */
    explicit RVEQDisplay (RVEQAudioProcessor& processor);

    /** Unregisters from the analyser feed before anything else goes, and ends the gestures of a
        marker drag that is still open. */
    ~RVEQDisplay() override;

    /** The band labels, in band order. */
    static constexpr std::array<const char*, 6> bandLabels { "L", "LM", "M1", "M2", "HM", "H" };

    /** Consecutive ticks without a block after which the trace decays: 9 × 33 ms, about 300 ms. */
    static constexpr int idleTicks = 9;

    float xForFrequency (float hz) const noexcept;
    float frequencyForX (float x) const noexcept;
    float yForGain (float decibels) const noexcept;
    float gainForY (float y) const noexcept;

    /** Where a band's marker sits for its current frequency and gain (band clamped into 0 to 5). */
    juce::Point<float> bandPoint (int band) const noexcept;

    /** Whether a band's own switch is on (band clamped into 0 to 5). */
    bool isBandOn (int band) const noexcept;

    /** Grabs the marker nearest the press, within 20 pixels, and switches its band in. An
        Alt-click returns the band to its defaults; otherwise a drag begins, framed by gestures:
        on the gain and frequency, or on the Q when Ctrl is held on a band that has one. */
    void mouseDown (const juce::MouseEvent& e) override;

    /** Places the grabbed marker under the pointer, or moves its Q with the vertical offset
        from the press, ten times finer while Ctrl is held. */
    void mouseDrag (const juce::MouseEvent& e) override;

    /** Ends the drag's gestures. */
    void mouseUp (const juce::MouseEvent& e) override;

    void paint (juce::Graphics& g) override;

    /** What the parent paints behind the display: the opaque colour of each of its rows, in the
        display's own coordinates. With it, the translucent background is filled as opaque rows
        blended over those colours instead of pixel by pixel (see RowFill), and the display
        paints every pixel of its own, opaque, so that nothing need be painted beneath it.
        Without it, the display draws translucent over whatever lies behind. */
    void setBackdrop (std::function<juce::Colour (int)> rowColours);

    /** The pixels, in the display's own coordinates, that its paint covers with opaque colour when
        it has a backdrop, so that the parent need not fill them first; empty without one. */
    juce::Rectangle<int> getOpaquePixels() const noexcept;

    /** The tick: updates the spectrum, then repaints what it shows differently: the whole
        component when a value the curve or the markers draw changed or while a marker is held,
        otherwise the columns where the analyser's trace moved. A still picture costs no paint. */
    void timerCallback() override;

    /** Takes the latest 2048 analyser samples and moves the smoothed levels towards their
        spectrum, or, once no block has arrived for about 300 ms, lets them decay to -100 dB. */
    void updateSpectrum();

    /** The smoothed analyser level of each of the 256 points, in dB. */
    const std::array<float, DisplayGeometry::analyserPoints>& getSpectrumDb() const noexcept { return spectrumDb; }

private:
    float plainValue (const char* id) const noexcept;

    /** Sets a parameter's plain value, snapped to its range, notifying the host; no gesture. */
    void setPlainValue (const char* id, float value);

    /** Ends the gestures the current drag began, if one is open, and leaves the display idle.
        The host's touch state would otherwise stay stuck when the editor closes mid-drag or a
        release is lost. */
    void endDragGestures();
    void measureSpectrum();
    void decaySpectrum() noexcept;

    /** The frame's background, except where `hidden`: what is painted later with opaque pixels. */
    void drawBackground (juce::Graphics& g, const juce::RectangleList<int>& hidden) const;
    void drawGrid (juce::Graphics& g) const;
    /** Where the rows lie wholly below the analyser's curve, and below both it and the response
        curve, in steps of a few columns from `left` to `right`: each step's first such row, or
        `bottom` where there is none. Empty when the areas are blended pixel by pixel throughout. */
    struct Floor
    {
        int left = 0, right = 0, bottom = 0;
        std::vector<int> spectrum, both;
    };

    std::array<juce::Point<float>, DisplayGeometry::analyserPoints> spectrumPoints() const;
    std::array<juce::Point<float>, DisplayGeometry::curvePoints> responsePoints() const;
    Floor floorBelow (const std::array<juce::Point<float>, DisplayGeometry::analyserPoints>& spectrum,
                      const std::array<juce::Point<float>, DisplayGeometry::curvePoints>& response) const;

    /** The area between a curve and the plot's bottom edge, without what lies below the floor's steps. */
    juce::Path areaUnder (const juce::Path& curve, const Floor& floor, const std::vector<int>& steps) const;
    juce::ColourGradient spectrumGradient() const;
    juce::ColourGradient responseGradient() const;

    /** Below the floor: where only the analyser's area lies, where both areas lie, and where
        the frequency lines and their labels cross, which the areas are blended over pixel by
        pixel. All empty when the floor is. */
    struct FloorAreas
    {
        juce::RectangleList<int> spectrumOnly, both, crossed;

        /** The pixels fillBelowFloor fills with opaque rows. */
        juce::RectangleList<int> opaque() const;
    };

    FloorAreas floorAreas (const Floor& floor) const;

    /** Below the floor, the areas as opaque rows of their colours over the backdrop, the
        background and the gain lines. */
    void fillBelowFloor (juce::Graphics& g, const FloorAreas& areas) const;
    void drawSpectrum (juce::Graphics& g, const std::array<juce::Point<float>, DisplayGeometry::analyserPoints>& points,
                       const Floor& floor) const;
    void drawResponseCurve (juce::Graphics& g,
                            const std::array<juce::Point<float>, DisplayGeometry::curvePoints>& points,
                            const Floor& floor) const;
    void drawBandMarkers (juce::Graphics& g) const;

    RVEQAudioProcessor& processor;
    std::function<juce::Colour (int)> backdrop;

    // The drag: the band being dragged, drawn brighter (-1 for none); whether it edits the Q;
    // where it started; and the Q's normalised value then.
    int selectedBand = -1;
    bool draggingQ = false;
    juce::Point<float> dragStart;
    float dragStartQ = 0.0f;

    juce::dsp::FFT fft { DisplayGeometry::fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) DisplayGeometry::fftSize,
                                                 juce::dsp::WindowingFunction<float>::hann, true };
    std::array<float, 2 * DisplayGeometry::fftSize> fftData {};
    Analyser::Levels spectrumDb {};

    /** The columns to repaint when analyser points first to last moved, full height. */
    juce::Rectangle<int> columnsOfPoints (int first, int last) const;

    /** What the curve and the markers are drawn from: every value that is not a meter, and
        the rate the curve is worked out for. */
    std::vector<float> drawnValues() const;

    // What the last repaint showed: the trace's levels as drawn (clamped to the plot) and the
    // values the curve and markers were drawn from.
    std::array<float, DisplayGeometry::analyserPoints> shownLevels {};
    std::vector<float> shownValues;

    // What the processor's idle poll answered at the last tick, and how many ticks in a row
    // it has answered the same, that is, seen no block.
    std::uint64_t lastBlockPolls = 0;
    int ticksWithoutBlock = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RVEQDisplay)
};
