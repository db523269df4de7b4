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
    33 ms tick. In a stereo instance whose placements make the two channels sound different it
    draws the second channel's response as well, with a legend, and tags the markers of bands
    that run on one channel. It keeps no copy of any parameter; while it exists the processor
    feeds it. */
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

    /** The two channels' names in the legend and on a one-channel marker's tag, by stereo mode
        (0 left / right, 1 mid / side) and channel. */
    static constexpr const char* legendNames[2][2] { { "L", "R" }, { "MID", "SIDE" } };
    static constexpr const char* tagNames[2][2] { { "L", "R" }, { "M", "S" } };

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
    void resized() override;

    /** Told of each change the display is about to make without a gesture (a grabbed marker
        switching its band in, an Alt-click's defaults), so that the window's undo takes it in. */
    std::function<void (juce::AudioProcessorParameter&)> beforeChangeWithoutGesture;

    /** Where the legend and its parts lie for the current stereo mode, clear of the markers
        where a corner allows; it shows only while both channels' curves do. */
    DisplayGeometry::Legend legendLayout() const;

    /** Where a band's placement tag goes, if it has one (band clamped into 0 to 5). */
    juce::Rectangle<float> placementTagArea (int band) const noexcept;

    /** What the parent paints behind the display: the opaque colour of each of its rows, in the
        display's own coordinates. With it, the translucent background is filled as opaque rows
        blended over those colours instead of pixel by pixel (see RowFill), and the display
        paints every pixel of its own, opaque, so that nothing need be painted beneath it; at a
        whole-pixel scale it then keeps what the trace does not move as an image. Without it,
        the display draws translucent over whatever lies behind. */
    void setBackdrop (std::function<juce::Colour (int)> rowColours);

    /** The pixels, in the display's own coordinates, that its paint covers with opaque colour when
        it has a backdrop, so that the parent need not fill them first; empty without one. */
    juce::Rectangle<int> getOpaquePixels() const noexcept;

    /** The tick: updates the spectrum, then repaints what it shows differently: the whole
        component when a value the curve or the markers draw changed or while a marker is held,
        otherwise the rectangle round the pieces of the analyser's trace that moved. A still
        picture costs no paint. */
    void timerCallback() override;

    /** Takes the latest 2048 analyser samples and moves the smoothed levels towards their
        spectrum, or, once no block has arrived for about 300 ms, lets them decay to -100 dB. */
    void updateSpectrum();

    /** The smoothed analyser level of each of the 256 points, in dB. */
    const std::array<float, DisplayGeometry::analyserPoints>& getSpectrumDb() const noexcept { return spectrumDb; }

private:
    float plainValue (const char* id) const noexcept;
    int numInputChannels() const noexcept;

    /** Which names the channels go by, an index into legendNames and tagNames: 0 left and
        right, 1 mid and side. */
    int channelNaming() const noexcept;

    /** Whether the response is drawn for each channel: a stereo instance whose channels run
        different sections. Otherwise the one curve is the sound of both. */
    bool drawsBothChannels() const;

    /** What a band's marker is tagged with: the name of the one channel it runs on in a stereo
        instance, nullptr for a band on both channels or in a mono instance (band clamped into 0 to 5). */
    const char* placementTag (int band) const noexcept;

    /** Sets a parameter's plain value, snapped to its range, notifying the host; no gesture. */
    void setPlainValue (const char* id, float value);

    /** Ends the gestures the current drag began, if one is open, and leaves the display idle.
        The host's touch state would otherwise stay stuck when the editor closes mid-drag or a
        release is lost. */
    void endDragGestures();
    void measureSpectrum();
    void decaySpectrum() noexcept;

    using SpectrumPoints = std::array<juce::Point<float>, DisplayGeometry::analyserPoints>;
    using ResponsePoints = std::array<juce::Point<float>, DisplayGeometry::curvePoints>;

    /** The response as drawn: the first channel's curve (the only one unless `split`), and
        while the channels differ, the dashes the second's is drawn with. */
    struct Response
    {
        ResponsePoints first {};
        juce::Path secondDashes;
        bool split = false;
    };

    /** The analyser's levels as the trace draws them, clamped to the plot. */
    std::array<float, DisplayGeometry::analyserPoints> drawnLevels() const noexcept;
    SpectrumPoints spectrumPoints() const;
    SpectrumPoints pointsOf (const std::array<float, DisplayGeometry::analyserPoints>& levels) const;

    /** The response curves, worked out again only when a value they are drawn from changed. */
    const Response& responseCurves();

    /** What does not move with the trace: the backdrop, the frame, the grid and the response's
        area, in the order they are drawn. */
    void drawStillLayers (juce::Graphics& g, const ResponsePoints& shape) const;

    /** The still layers as an image in device pixels, drawn again only when the size, the scale
        or the response changed. */
    const juce::Image& stillLayers (float scale, const ResponsePoints& shape);

    /** Whether the kept image shows the still layers for this scale and response. */
    bool keeps (float scale, const ResponsePoints& shape) const;

    void drawBackground (juce::Graphics& g) const;
    void drawGrid (juce::Graphics& g) const;

    /** The area between a curve and the plot's bottom edge. */
    juce::Path areaUnder (const juce::Path& line) const;
    juce::ColourGradient spectrumGradient() const;
    juce::ColourGradient responseGradient() const;

    void drawSpectrum (juce::Graphics& g, const SpectrumPoints& points) const;

    /** The response's area and its glow, which lie beneath the trace. */
    void drawResponseArea (juce::Graphics& g, const ResponsePoints& points) const;

    /** The response's line, over the trace. */
    void drawResponseLine (juce::Graphics& g, const ResponsePoints& points) const;

    /** The second channel's curve, quieter than the first and beneath it: dashes of one colour,
        with neither glow nor area. */
    void drawSecondResponse (juce::Graphics& g, const Response& response) const;

    /** The legend naming the two curves, drawn while both are. */
    void drawLegend (juce::Graphics& g) const;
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

    // What silence measures at the rate it was worked out for.
    struct SilenceLevels
    {
        Analyser::Levels levels {};
        float sampleRate = 0.0f;
    };

    SilenceLevels silenceLevels;

    /** What to repaint when the trace's points moved from `before` to `after`: the pieces of
        trace that moved, old and new, with the glow's reach, grown over the texts it would cut. */
    juce::Rectangle<int> areaOfMovedTrace (const SpectrumPoints& before, const SpectrumPoints& after) const;

    /** What a band's marker covers, with its Q tag and, if it has one, its placement tag. */
    juce::Rectangle<float> markerArea (int band) const noexcept;

    /** What the curves and the markers are drawn from: every value that is not a meter, the
        rate the curves are worked out for, and the number of input channels, which decides
        whether placements count. */
    std::vector<float> drawnValues() const;

    // What the last repaint showed: the trace's levels as drawn (clamped to the plot) and the
    // values the curve and markers were drawn from.
    std::array<float, DisplayGeometry::analyserPoints> shownLevels {};
    std::vector<float> shownValues;

    // The response curves and what they were worked out from, and the still layers as last drawn.
    Response response;
    std::vector<float> curveValues;

    struct KeptLayers
    {
        juce::Image image;
        float scale = 0.0f;
        ResponsePoints response {};
    };

    KeptLayers kept;

    // What the processor's idle poll answered at the last tick, and how many ticks in a row
    // it has answered the same, that is, seen no block.
    std::uint64_t lastBlockPolls = 0;
    int ticksWithoutBlock = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RVEQDisplay)
};
