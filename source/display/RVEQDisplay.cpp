#include "RVEQDisplay.h"

#include "Analyser.h"
#include "ResponseCurve.h"
#include "look/Fonts.h"
#include "look/RVEQPalette.h"
#include "look/RowFill.h"
#include "processor/Parameters.h"

#include <cmath>
#include <limits>

namespace
{
size_t clampBand (int band) noexcept
{
    return (size_t) juce::jlimit (0, ParameterIds::numBands - 1, band);
}
/** The Catmull-Rom spline's control points between points j and j + 1, its ends repeated. */
template <size_t count>
std::pair<juce::Point<float>, juce::Point<float>> splineControls (const std::array<juce::Point<float>, count>& points,
                                                                  int j)
{
    auto at = [&] (int i) { return points[(size_t) juce::jlimit (0, (int) count - 1, i)]; };
    return { at (j) + (at (j + 1) - at (j - 1)) / 6.0f, at (j + 1) - (at (j + 2) - at (j)) / 6.0f };
}

/** The straight pieces through points first to last. */
template <size_t count>
juce::Path polyline (const std::array<juce::Point<float>, count>& points, size_t first, size_t last)
{
    juce::Path path;
    path.preallocateSpace (3 * (int) (last - first + 1));
    path.startNewSubPath (points[first]);
    for (auto k = first + 1; k <= last; ++k)
        path.lineTo (points[k]);
    return path;
}

// The two response lines, shared by the curves and the legend's swatches. The second is
// quieter than the first and dashed, so that it reads apart from it without colour too.
const juce::Colour firstLineColour = RVEQPalette::accent.brighter (0.3f);
constexpr float firstLineWidth = 1.6f;
const juce::Colour secondLineColour = RVEQPalette::text.withAlpha (0.7f);
constexpr float secondLineWidth = 1.2f;
constexpr std::array<float, 2> secondLineDashes { 4.0f, 3.0f };

// The legend's names, as high as the grid's labels.
constexpr float legendTextHeight = 8.0f;

} // namespace

RVEQDisplay::RVEQDisplay (RVEQAudioProcessor& p)
    : processor (p)
{
    spectrumDb.fill (Analyser::silenceDb);
    lastBlockPolls = processor.pollAnalyserBlocks();
    processor.addAnalyserConsumer();
    setTooltip ("Low/high cut plus six-band EQ. Drag a numbered point for frequency and gain. Ctrl-drag for Q.");
    startTimer (33);
}

RVEQDisplay::~RVEQDisplay()
{
    processor.removeAnalyserConsumer();
    endDragGestures();
}

//==============================================================================
float RVEQDisplay::xForFrequency (float hz) const noexcept
{
    return DisplayGeometry::xForFrequency (hz, (float) getWidth());
}

float RVEQDisplay::frequencyForX (float x) const noexcept
{
    return DisplayGeometry::frequencyForX (x, (float) getWidth());
}

float RVEQDisplay::yForGain (float decibels) const noexcept
{
    return DisplayGeometry::yForGain (decibels, (float) getHeight());
}

float RVEQDisplay::gainForY (float y) const noexcept
{
    return DisplayGeometry::gainForY (y, (float) getHeight());
}

float RVEQDisplay::plainValue (const char* id) const noexcept
{
    const auto* value = processor.getParameterTree().getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}

juce::Point<float> RVEQDisplay::bandPoint (int band) const noexcept
{
    const auto b = clampBand (band);
    return DisplayGeometry::bandPoint (plainValue (ParameterIds::bandFreq[b]), plainValue (ParameterIds::bandGain[b]),
                                       (float) getWidth(), (float) getHeight());
}

bool RVEQDisplay::isBandOn (int band) const noexcept
{
    return plainValue (ParameterIds::bandOn[clampBand (band)]) >= 0.5f;
}

int RVEQDisplay::numInputChannels() const noexcept
{
    return processor.getTotalNumInputChannels();
}

bool RVEQDisplay::drawsBothChannels() const
{
    return ResponseCurve::channelsDiffer (processor.getParameterTree(), numInputChannels());
}

int RVEQDisplay::channelNaming() const noexcept
{
    return plainValue (ParameterIds::stereoMode) >= 0.5f ? 1 : 0;
}

const char* RVEQDisplay::placementTag (int band) const noexcept
{
    const auto placement = ResponseCurve::placementOf (
        processor.getParameterTree(), EqSnapshot::firstBand + (int) clampBand (band), numInputChannels());

    if (placement == bothChannels)
        return nullptr;

    return tagNames[channelNaming()][placement == firstChannel ? 0 : 1];
}

//==============================================================================
void RVEQDisplay::setPlainValue (const char* id, float value)
{
    if (auto* parameter = processor.getParameterTree().getParameter (id))
    {
        if (beforeChangeWithoutGesture)
            beforeChangeWithoutGesture (*parameter);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

void RVEQDisplay::mouseDown (const juce::MouseEvent& e)
{
    // A release that never arrived leaves the last drag open, its marker drawn brighter.
    if (selectedBand >= 0)
        repaint();

    endDragGestures();

    std::array<juce::Point<float>, ParameterIds::numBands> markers;
    for (int band = 0; band < ParameterIds::numBands; ++band)
        markers[(size_t) band] = bandPoint (band);

    const auto band = DisplayGeometry::bandAt (markers, e.position);
    if (band < 0)
        return;

    const auto b = (size_t) band;
    auto& tree = processor.getParameterTree();

    // Grabbing a marker brings its band into the sound, without a gesture.
    setPlainValue (ParameterIds::eqOn, 1.0f);
    setPlainValue (ParameterIds::bandOn[b], 1.0f);

    auto* gain = tree.getParameter (ParameterIds::bandGain[b]);
    auto* frequency = tree.getParameter (ParameterIds::bandFreq[b]);
    auto* q = ParameterIds::bandQ[b] != nullptr ? tree.getParameter (ParameterIds::bandQ[b]) : nullptr;

    if (e.mods.isAltDown())
    {
        for (auto* parameter : { gain, frequency, q })
        {
            if (parameter != nullptr)
            {
                if (beforeChangeWithoutGesture)
                    beforeChangeWithoutGesture (*parameter);
                parameter->setValueNotifyingHost (parameter->getDefaultValue());
            }
        }

        return;
    }

    selectedBand = band;
    repaint();
    draggingQ = ParameterIds::bandQ[b] != nullptr && e.mods.isCtrlDown();
    dragStart = e.position;

    if (draggingQ)
    {
        if (q != nullptr)
        {
            dragStartQ = q->getValue();
            q->beginChangeGesture();
        }
        return;
    }

    // Ctrl on a shelf, which has no Q, starts an ordinary drag.
    for (auto* parameter : { gain, frequency })
        if (parameter != nullptr)
            parameter->beginChangeGesture();
}

void RVEQDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (selectedBand < 0)
        return;

    const auto b = (size_t) selectedBand;

    if (draggingQ)
    {
        // Always from the press, at the current rate: pressing or releasing Ctrl rescales the whole offset.
        const auto rate = e.mods.isCtrlDown() ? 0.0005f : 0.005f;
        const auto value = juce::jlimit (0.0f, 1.0f, dragStartQ - (e.position.y - dragStart.y) * rate);

        if (auto* q = processor.getParameterTree().getParameter (ParameterIds::bandQ[b]))
            q->setValueNotifyingHost (value);

        return;
    }

    // Absolute: the marker goes under the pointer, and the parameter's range clamps further.
    setPlainValue (ParameterIds::bandGain[b], gainForY (e.position.y));
    setPlainValue (ParameterIds::bandFreq[b], frequencyForX (e.position.x));
}

void RVEQDisplay::mouseUp (const juce::MouseEvent&)
{
    // The held marker is drawn brighter until now.
    if (selectedBand >= 0)
        repaint();

    endDragGestures();
}

void RVEQDisplay::endDragGestures()
{
    if (selectedBand < 0)
        return;

    const auto b = (size_t) selectedBand;
    auto& tree = processor.getParameterTree();

    if (draggingQ)
    {
        if (auto* q = tree.getParameter (ParameterIds::bandQ[b]))
            q->endChangeGesture();
    }
    else
    {
        for (const auto* id : { ParameterIds::bandGain[b], ParameterIds::bandFreq[b] })
            if (auto* parameter = tree.getParameter (id))
                parameter->endChangeGesture();
    }

    selectedBand = -1;
    draggingQ = false;
}

//==============================================================================
void RVEQDisplay::timerCallback()
{
    updateSpectrum();

    const auto levels = drawnLevels();
    auto values = drawnValues();

    if (values != shownValues || selectedBand >= 0)
    {
        shownLevels = levels;
        shownValues = std::move (values);
        repaint();
        return;
    }

    // Only the trace moved: repaint where it did. A steady tone moves the points round it and
    // leaves the rest still.
    if (levels == shownLevels)
        return;

    const auto area = areaOfMovedTrace (pointsOf (shownLevels), pointsOf (levels));
    shownLevels = levels;
    repaint (area);
}

juce::Rectangle<int> RVEQDisplay::areaOfMovedTrace (const SpectrumPoints& before, const SpectrumPoints& after) const
{
    // A spline piece lies within its end points and control points, which depend on the
    // points either side: a piece moved when any of those four did. The glow's half width and
    // its antialiased edge reach a few pixels further. Below both traces the area's gradient
    // depends on the row alone, and above both only what is kept shows: neither changes.
    // One rectangle round them all: the renderer's cost grows with the number of rectangles it
    // clips to, and more of them, each tighter, measured no faster.
    constexpr auto reach = 4.0f;
    constexpr auto count = DisplayGeometry::analyserPoints;
    // Bounds kept by hand: the framework's union drops a rectangle of no height, which a flat
    // piece of trace is.
    auto left = std::numeric_limits<float>::max(), right = std::numeric_limits<float>::lowest();
    auto top = left, bottom = right;

    for (int j = 0; j + 1 < count; ++j)
    {
        auto changed = false;
        for (auto i = std::max (0, j - 1); i <= std::min (count - 1, j + 2); ++i)
            changed = changed || before[(size_t) i] != after[(size_t) i];

        if (! changed)
            continue;

        for (const auto* points : { &before, &after })
        {
            const auto [c1, c2] = splineControls (*points, j);
            for (const auto& p : { (*points)[(size_t) j], c1, c2, (*points)[(size_t) j + 1] })
            {
                left = std::min (left, p.x);
                right = std::max (right, p.x);
                top = std::min (top, p.y);
                bottom = std::max (bottom, p.y);
            }
        }
    }

    if (left > right)
        return {};

    auto area = juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom)
                    .expanded (reach)
                    .getSmallestIntegerContainer()
                    .getIntersection (getLocalBounds());

    // A label or a marker is repainted whole: cut by the edge of a repaint, its glyphs' edge
    // pixels come out a few levels different from a whole paint's. Growing over one text can
    // cut another: repeat until none is cut. In whole pixels, so that a union's rounding cannot
    // leave a text forever just outside.
    const auto plot = DisplayGeometry::plotArea ((float) getWidth(), (float) getHeight());
    auto texts = juce::Array<juce::Rectangle<int>>();
    for (const auto hz : DisplayGeometry::labelledFrequencies)
        texts.add (
            DisplayGeometry::frequencyLabelArea (xForFrequency ((float) hz), plot).getSmallestIntegerContainer());
    for (const auto decibels : DisplayGeometry::gridGains)
        texts.add (DisplayGeometry::gainLabelArea (yForGain ((float) decibels), plot).getSmallestIntegerContainer());
    for (int band = 0; band < ParameterIds::numBands; ++band)
        texts.add (markerArea (band).getSmallestIntegerContainer());
    if (drawsBothChannels())
        texts.add (legendLayout().box.getSmallestIntegerContainer());

    for (auto grown = ! area.isEmpty(); grown;)
    {
        grown = false;
        for (const auto& text : texts)
        {
            if (text.intersects (area) && ! area.contains (text))
            {
                area = area.getUnion (text);
                grown = true;
            }
        }
    }

    return area;
}

juce::Rectangle<float> RVEQDisplay::markerArea (int band) const noexcept
{
    // The ring and, below it, the Q tag.
    const auto centre = bandPoint (band);
    const juce::Rectangle<float> area { centre.x - 25.0f, centre.y - 9.0f, 50.0f, 34.0f };
    return placementTag (band) != nullptr ? area.getUnion (placementTagArea (band)) : area;
}

juce::Rectangle<float> RVEQDisplay::placementTagArea (int band) const noexcept
{
    return DisplayGeometry::placementTagArea (bandPoint (band),
                                              DisplayGeometry::plotArea ((float) getWidth(), (float) getHeight()));
}

std::vector<float> RVEQDisplay::drawnValues() const
{
    std::vector<float> values;
    values.reserve (ParameterTable::entries.size() + 2);

    for (const auto& entry : ParameterTable::entries)
        if (entry.kind != ParameterKind::meter)
            values.push_back (plainValue (entry.id));

    values.push_back ((float) processor.getPreparedSampleRate());
    values.push_back ((float) numInputChannels());
    return values;
}

void RVEQDisplay::updateSpectrum()
{
    // The audio thread clears the idle flag at every block and each poll sets it again, so an
    // unchanged answer means no block since the last tick. One tick alone says little: a
    // host's block can last longer than a tick.
    const auto polls = processor.pollAnalyserBlocks();
    ticksWithoutBlock = polls == lastBlockPolls ? std::min (ticksWithoutBlock + 1, idleTicks) : 0;
    lastBlockPolls = polls;

    if (ticksWithoutBlock >= idleTicks)
        decaySpectrum();
    else
        measureSpectrum();
}

void RVEQDisplay::decaySpectrum() noexcept
{
    Analyser::decay (spectrumDb);
}

void RVEQDisplay::measureSpectrum()
{
    constexpr auto size = DisplayGeometry::fftSize;

    // The 2048 most recent samples, oldest first.
    const auto start = processor.getAnalyserWritePos();
    auto silent = true;
    for (int i = 0; i < size; ++i)
    {
        fftData[(size_t) i] = processor.getAnalyserSample ((int) ((start + i) % size));
        silent = silent && fftData[(size_t) i] == 0.0f;
    }

    const auto sampleRate = (float) DisplayGeometry::displaySampleRate (processor.getPreparedSampleRate());

    // Silence measures the same at every tick: a host playing silence would otherwise pay for a
    // transform at every tick of a window at rest. Worked out by the same steps, once per rate.
    if (silent)
    {
        if (silenceLevels.sampleRate != sampleRate)
        {
            std::fill (fftData.begin(), fftData.end(), 0.0f); // the transform's magnitudes of silence
            silenceLevels = { Analyser::smoothAcrossPoints (Analyser::pointLevels (fftData.data(), sampleRate)),
                              sampleRate };
        }

        Analyser::follow (spectrumDb, silenceLevels.levels);
        return;
    }

    std::fill (fftData.begin() + size, fftData.end(), 0.0f);
    window.multiplyWithWindowingTable (fftData.data(), (size_t) size);
    fft.performFrequencyOnlyForwardTransform (fftData.data());
    Analyser::follow (spectrumDb, Analyser::smoothAcrossPoints (Analyser::pointLevels (fftData.data(), sampleRate)));
}

//==============================================================================
void RVEQDisplay::paint (juce::Graphics& g)
{
    const auto& curves = responseCurves();
    const auto& shape = curves.first;

    // Over a backdrop at a whole-pixel scale, what stays still while the trace moves is kept as
    // an image: the frame, the grid and the response's area. The trace is drawn over it, which
    // gives the pixels it gave beneath the area: both are the one accent colour, which blends
    // the same in either order.
    // While nothing is kept, a paint of the whole display (a resize, or a new curve while a
    // marker is dragged) draws them straight: keeping them would cost that paint more. They
    // are kept at the next paint of a part.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (backdrop != nullptr && RowFill::rowsAreWholeDevicePixels (g)
        && (keeps (scale, shape) || ! g.getClipBounds().contains (getLocalBounds())))
    {
        g.setColour (juce::Colours::black);
        g.drawImageTransformed (stillLayers (scale, shape), juce::AffineTransform::scale (1.0f / scale), false);
    }
    else
    {
        drawStillLayers (g, shape);
    }

    drawSpectrum (g, spectrumPoints());

    if (curves.split)
        drawSecondResponse (g, curves);

    drawResponseLine (g, shape);

    if (curves.split)
        drawLegend (g);

    drawBandMarkers (g);
}

void RVEQDisplay::setBackdrop (std::function<juce::Colour (int)> rowColours)
{
    backdrop = std::move (rowColours);
    kept = {};
    setOpaque (backdrop != nullptr);
}

juce::Rectangle<int> RVEQDisplay::getOpaquePixels() const noexcept
{
    return backdrop != nullptr ? RowFill::coveredPixels (getLocalBounds().toFloat().reduced (1.0f), 3.0f)
                               : juce::Rectangle<int>();
}

void RVEQDisplay::resized()
{
    kept = {};
}

bool RVEQDisplay::keeps (float scale, const ResponsePoints& shape) const
{
    return kept.image.isValid() && kept.scale == scale && kept.response == shape
           && kept.image.getWidth() == juce::roundToInt ((float) getWidth() * scale)
           && kept.image.getHeight() == juce::roundToInt ((float) getHeight() * scale);
}

const juce::Image& RVEQDisplay::stillLayers (float scale, const ResponsePoints& shape)
{
    const auto width = juce::roundToInt ((float) getWidth() * scale);
    const auto height = juce::roundToInt ((float) getHeight() * scale);

    if (! keeps (scale, shape))
    {
        if (kept.image.isNull() || kept.image.getWidth() != width || kept.image.getHeight() != height)
            kept.image = juce::Image (juce::Image::RGB, std::max (1, width), std::max (1, height), false);

        kept.scale = scale;
        kept.response = shape;

        juce::Graphics g (kept.image);
        g.addTransform (juce::AffineTransform::scale (scale));
        drawStillLayers (g, shape);
    }

    return kept.image;
}

void RVEQDisplay::drawStillLayers (juce::Graphics& g, const ResponsePoints& shape) const
{
    drawBackground (g);
    drawGrid (g);
    drawResponseArea (g, shape);
}

void RVEQDisplay::drawBackground (juce::Graphics& g) const
{
    const auto frame = getLocalBounds().toFloat().reduced (1.0f);
    const RowFill::Layer layer { RVEQPalette::panelRaised.withAlpha (0.62f), RVEQPalette::background, frame.getY(),
                                 frame.getBottom() };

    if (backdrop != nullptr)
    {
        // What lies beneath, wherever the frame's fill leaves it showing: over a backdrop the
        // display paints every one of its pixels, so the window need not paint beneath it.
        {
            const juce::Graphics::ScopedSaveState state (g);
            const auto wholeRows = RowFill::rowsAreWholeDevicePixels (g);
            if (wholeRows)
                g.excludeClipRegion (getOpaquePixels());

            // On a display that scales by a fraction a row covers device pixels partly: each
            // reaches into the next, which paints over it, so no device pixel is left uncovered.
            for (int y = 0; y < getHeight(); ++y)
            {
                g.setColour (backdrop (y));
                g.fillRect (0, y, getWidth(), wholeRows || y + 1 == getHeight() ? 1 : 2);
            }
        }

        // The frame's fill as opaque rows over what lies beneath: a fraction of a gradient's cost.
        RowFill::fillRoundedRectangle (g, frame, 3.0f, 3.0f, layer, backdrop);
    }
    else
    {
        g.setGradientFill (
            juce::ColourGradient (layer.top, 1.0f, layer.topY, layer.bottom, 1.0f, layer.bottomY, false));
        g.fillRoundedRectangle (frame, 3.0f);
    }

    g.setColour (RVEQPalette::outline.withAlpha (0.38f));
    RowFill::drawRoundedRectangle (g, frame, 3.0f, 1.0f);
}

void RVEQDisplay::drawGrid (juce::Graphics& g) const
{
    const auto plot = DisplayGeometry::plotArea ((float) getWidth(), (float) getHeight());
    const auto top = plot.getY();
    const auto bottom = plot.getBottom();
    const auto left = plot.getX();
    const auto right = plot.getRight();

    for (const auto hz : DisplayGeometry::gridFrequencies)
    {
        if (bottom <= top)
            break;

        g.setColour (RVEQPalette::outline.withAlpha (hz == 1000 ? DisplayGeometry::mainGridLineAlpha
                                                                : DisplayGeometry::gridLineAlpha));
        g.drawVerticalLine (juce::roundToInt (xForFrequency ((float) hz)), top, bottom);
    }

    if (right > left)
    {
        for (const auto decibels : DisplayGeometry::gridGains)
        {
            g.setColour (RVEQPalette::outline.withAlpha (decibels == 0 ? DisplayGeometry::mainGridLineAlpha
                                                                       : DisplayGeometry::gridLineAlpha));
            g.drawHorizontalLine (juce::roundToInt (yForGain ((float) decibels)), left, right);
        }
    }

    // The labels over the lines, in full dim text: faint grey on the dark plot would not read.
    g.setColour (RVEQPalette::textDim);
    g.setFont (Fonts::plain (8.0f));

    for (const auto hz : DisplayGeometry::labelledFrequencies)
        g.drawText (DisplayGeometry::frequencyLabel (hz),
                    DisplayGeometry::frequencyLabelArea (xForFrequency ((float) hz), plot),
                    juce::Justification::centred, true);

    if (right > left)
        for (const auto decibels : DisplayGeometry::gridGains)
            g.drawText (DisplayGeometry::gainLabel (decibels),
                        DisplayGeometry::gainLabelArea (yForGain ((float) decibels), plot),
                        juce::Justification::bottomLeft, true);
}

std::array<float, DisplayGeometry::analyserPoints> RVEQDisplay::drawnLevels() const noexcept
{
    // The trace is drawn clamped to the plot: a level moving below its floor changes no pixel.
    std::array<float, DisplayGeometry::analyserPoints> levels;
    for (size_t i = 0; i < levels.size(); ++i)
        levels[i] = juce::jlimit (DisplayGeometry::analyserFloorDb, DisplayGeometry::analyserCeilingDb, spectrumDb[i]);

    return levels;
}

RVEQDisplay::SpectrumPoints RVEQDisplay::spectrumPoints() const
{
    return pointsOf (drawnLevels());
}

RVEQDisplay::SpectrumPoints
RVEQDisplay::pointsOf (const std::array<float, DisplayGeometry::analyserPoints>& levels) const
{
    const auto plot = DisplayGeometry::plotArea ((float) getWidth(), (float) getHeight());
    const auto top = plot.getY();
    const auto bottom = plot.getBottom();
    constexpr auto range = DisplayGeometry::analyserCeilingDb - DisplayGeometry::analyserFloorDb;

    // The floor on the plot's bottom edge, the ceiling on its top edge.
    SpectrumPoints points;
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = { xForFrequency (DisplayGeometry::analyserFrequency ((int) i)),
                      bottom + (levels[i] - DisplayGeometry::analyserFloorDb) * (top - bottom) / range };

    return points;
}

const RVEQDisplay::Response& RVEQDisplay::responseCurves()
{
    // The curves are worked out again only when a value they are drawn from changed: the trace
    // moves at every tick, the curves seldom.
    auto values = drawnValues();
    values.push_back ((float) getWidth());
    values.push_back ((float) getHeight());
    if (values == curveValues)
        return response;

    const auto& parameters = processor.getParameterTree();
    const auto sampleRate = DisplayGeometry::displaySampleRate (processor.getPreparedSampleRate());
    const auto channels = numInputChannels();

    const auto pointsOfChannel = [&] (int channel, ResponsePoints& points) {
        const auto levels = ResponseCurve::levels (parameters, sampleRate, channel, channels);
        for (size_t k = 0; k < points.size(); ++k)
            points[k] = { xForFrequency (DisplayGeometry::curveFrequency ((int) k)), yForGain (levels[k]) };
    };

    pointsOfChannel (0, response.first);
    response.split = ResponseCurve::channelsDiffer (parameters, channels);
    response.secondDashes.clear();

    if (response.split)
    {
        ResponsePoints second;
        pointsOfChannel (1, second);

        // Dashed along the whole curve, once: dashes of a part painted alone would start at the
        // part's own first point and fall elsewhere than the whole paint's.
        const auto line = polyline (second, 0, second.size() - 1);

        juce::PathStrokeType (secondLineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt)
            .createDashedStroke (response.secondDashes, line, secondLineDashes.data(), (int) secondLineDashes.size());
    }

    curveValues = std::move (values);
    return response;
}

juce::Path RVEQDisplay::areaUnder (const juce::Path& line) const
{
    const auto plot = DisplayGeometry::plotArea ((float) getWidth(), (float) getHeight());
    auto area = line;
    area.lineTo (plot.getRight(), plot.getBottom());
    area.lineTo (plot.getX(), plot.getBottom());
    area.closeSubPath();
    return area;
}

juce::ColourGradient RVEQDisplay::spectrumGradient() const
{
    const auto plot = DisplayGeometry::plotArea ((float) getWidth(), (float) getHeight());
    return { RVEQPalette::accent.withAlpha (0.2f),
             plot.getX(),
             plot.getY(),
             RVEQPalette::accent.withAlpha (0.008f),
             plot.getX(),
             plot.getBottom(),
             false };
}

juce::ColourGradient RVEQDisplay::responseGradient() const
{
    const auto plot = DisplayGeometry::plotArea ((float) getWidth(), (float) getHeight());
    return { RVEQPalette::accent.withAlpha ((juce::uint8) 0x29),
             plot.getX(),
             yForGain (0.0f),
             RVEQPalette::accent.withAlpha ((juce::uint8) 0x03),
             plot.getX(),
             plot.getBottom(),
             false };
}

namespace
{
/** The first and last of `points` whose pieces can reach the columns being painted, with room
    for the widest stroke and one piece more each side (a spline piece and a stroke's joint look
    at their neighbours): all of them for a whole paint. A stroke's edges are then built for
    those columns only, with the same pieces and so the same pixels there. */
template <size_t count>
std::pair<size_t, size_t> piecesReaching (const std::array<juce::Point<float>, count>& points,
                                          juce::Rectangle<int> columns)
{
    constexpr auto margin = 12.0f;
    size_t first = 0, last = count - 1;
    while (first + 1 < count && points[first + 1].x < (float) columns.getX() - margin)
        ++first;
    while (last > first + 1 && points[last - 1].x > (float) columns.getRight() + margin)
        --last;

    return { first > 0 ? first - 1 : 0, std::min (last + 1, count - 1) };
}
} // namespace

void RVEQDisplay::drawSpectrum (juce::Graphics& g, const SpectrumPoints& points) const
{
    // A Catmull-Rom spline through the points from first to last.
    const auto spline = [&points] (size_t first, size_t last) {
        juce::Path path;
        path.preallocateSpace (3 * 4 * (int) (last - first + 1));
        path.startNewSubPath (points[first]);

        for (auto j = first; j < last; ++j)
        {
            const auto [c1, c2] = splineControls (points, (int) j);
            path.cubicTo (c1, c2, points[j + 1]);
        }

        return path;
    };

    // Only the pieces that reach the repaint: the area's sides then fall outside it.
    const auto [first, last] = piecesReaching (points, g.getClipBounds());
    const auto trace = spline (first, last);

    g.setGradientFill (spectrumGradient());
    g.fillPath (areaUnder (trace));

    g.setColour (RVEQPalette::accent.withAlpha (0.09f));
    g.strokePath (trace, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (RVEQPalette::accent.withAlpha (0.58f));
    g.strokePath (trace, juce::PathStrokeType (1.35f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void RVEQDisplay::drawResponseArea (juce::Graphics& g, const ResponsePoints& points) const
{
    g.setGradientFill (responseGradient());
    g.fillPath (areaUnder (polyline (points, 0, points.size() - 1)));

    // The glow is the accent as well, so it may lie beneath the trace.
    const auto [first, last] = piecesReaching (points, g.getClipBounds());
    g.setColour (RVEQPalette::accent.withAlpha ((juce::uint8) 0x21));
    g.strokePath (polyline (points, first, last),
                  juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

void RVEQDisplay::drawResponseLine (juce::Graphics& g, const ResponsePoints& points) const
{
    const auto [first, last] = piecesReaching (points, g.getClipBounds());
    g.setColour (firstLineColour);
    g.strokePath (polyline (points, first, last),
                  juce::PathStrokeType (firstLineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

void RVEQDisplay::drawSecondResponse (juce::Graphics& g, const Response& curves) const
{
    g.setColour (secondLineColour);
    g.fillPath (curves.secondDashes);
}

DisplayGeometry::Legend RVEQDisplay::legendLayout() const
{
    const auto& names = legendNames[channelNaming()];
    const auto font = Fonts::plain (legendTextHeight);
    const auto at = [&] (bool onTheLeft) {
        return DisplayGeometry::legend (DisplayGeometry::plotArea ((float) getWidth(), (float) getHeight()),
                                        std::ceil (font.getStringWidthFloat (names[0])),
                                        std::ceil (font.getStringWidthFloat (names[1])), onTheLeft);
    };

    // A marker in the top right corner, a high shelf turned up, would hide it: it moves to the
    // top left then, unless a marker is there too.
    const auto coversAMarker = [this] (const DisplayGeometry::Legend& legend) {
        for (int band = 0; band < ParameterIds::numBands; ++band)
            if (markerArea (band).intersects (legend.box))
                return true;
        return false;
    };

    const auto right = at (false);
    if (! coversAMarker (right))
        return right;

    const auto left = at (true);
    return coversAMarker (left) ? right : left;
}

void RVEQDisplay::drawLegend (juce::Graphics& g) const
{
    const auto layout = legendLayout();
    if (! g.getClipBounds().toFloat().intersects (layout.box))
        return;

    // On a plate, as the Q tags, so that it reads over the curves and the trace.
    g.setColour (RVEQPalette::background.withAlpha ((juce::uint8) 0xDB));
    g.fillRoundedRectangle (layout.box, 2.0f);

    const auto swatch = [&] (int channel) {
        const auto area = layout.swatches[(size_t) channel];
        return juce::Line<float> (area.getX(), area.getCentreY(), area.getRight(), area.getCentreY());
    };

    g.setColour (firstLineColour);
    g.drawLine (swatch (0), firstLineWidth);
    g.setColour (secondLineColour);
    g.drawDashedLine (swatch (1), secondLineDashes.data(), (int) secondLineDashes.size(), secondLineWidth);

    const auto& names = legendNames[channelNaming()];
    g.setColour (RVEQPalette::textDim);
    g.setFont (Fonts::plain (legendTextHeight));
    for (size_t channel = 0; channel < 2; ++channel)
        g.drawText (names[channel], layout.names[channel], juce::Justification::centredLeft, false);
}

void RVEQDisplay::drawBandMarkers (juce::Graphics& g) const
{
    const auto clip = g.getClipBounds().toFloat();

    for (int band = 0; band < ParameterIds::numBands; ++band)
    {
        const auto b = (size_t) band;
        const auto p = bandPoint (band);
        const auto* channelTag = placementTag (band);

        // The marker with its tags: text costs, so a marker outside the repaint is skipped.
        if (! clip.intersects (markerArea (band)))
            continue;
        const auto colour = RVEQPalette::bandColours[b];
        const auto on = isBandOn (band);

        g.setColour (RVEQPalette::background);
        g.fillEllipse (p.x - 8.0f, p.y - 8.0f, 16.0f, 16.0f);

        if (on)
        {
            g.setColour (colour.brighter (band == selectedBand ? 0.55f : 0.15f));
            g.fillEllipse (p.x - 6.0f, p.y - 6.0f, 12.0f, 12.0f);
            g.setColour (RVEQPalette::background);
        }
        else
        {
            g.setColour (colour.withAlpha ((juce::uint8) 0xC7));
            g.drawEllipse (p.x - 5.5f, p.y - 5.5f, 11.0f, 11.0f, 1.3f);
            g.setColour (colour.withAlpha ((juce::uint8) 0xEB));
        }

        g.setFont (Fonts::bold (7.5f));
        g.drawText (bandLabels[b], juce::Rectangle<float> (p.x - 7.0f, p.y - 6.0f, 14.0f, 12.0f),
                    juce::Justification::centred, true);

        if (channelTag != nullptr)
        {
            // The one channel the band runs on, beside the marker, in the style of its Q tag.
            const auto tag = placementTagArea (band);
            g.setColour (RVEQPalette::background.withAlpha ((juce::uint8) 0xDB));
            g.fillRoundedRectangle (tag, 2.0f);
            g.setColour (on ? colour.brighter (0.2f) : colour.withAlpha ((juce::uint8) 0xD1));
            g.setFont (Fonts::bold (7.5f));
            g.drawText (channelTag, tag, juce::Justification::centred, false);
        }

        const auto* qId = ParameterIds::bandQ[b];
        if (qId == nullptr)
            continue;

        const juce::Rectangle<float> tag (p.x - 24.0f, p.y + 10.5f, 48.0f, 13.0f);
        g.setColour (RVEQPalette::background.withAlpha ((juce::uint8) 0xDB));
        g.fillRoundedRectangle (tag, 2.0f);

        g.setColour (on ? colour.brighter (0.2f) : colour.withAlpha ((juce::uint8) 0xD1));
        g.setFont (Fonts::bold (7.0f));
        g.drawText ("Q " + juce::String (plainValue (qId), 2), tag, juce::Justification::centred, true);
    }
}
