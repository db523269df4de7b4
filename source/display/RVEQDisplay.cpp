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
// The floor's steps are this many columns wide: narrower ones follow the curves more closely,
// but give the areas' outlines more edges.
constexpr int floorStep = 32;

size_t clampBand (int band) noexcept
{
    return (size_t) juce::jlimit (0, ParameterIds::numBands - 1, band);
}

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

//==============================================================================
void RVEQDisplay::setPlainValue (const char* id, float value)
{
    if (auto* parameter = processor.getParameterTree().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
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
            if (parameter != nullptr)
                parameter->setValueNotifyingHost (parameter->getDefaultValue());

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

    // The trace is drawn clamped to the plot: a level moving below its floor changes no pixel.
    std::array<float, DisplayGeometry::analyserPoints> levels;
    for (size_t i = 0; i < levels.size(); ++i)
        levels[i] = juce::jlimit (DisplayGeometry::analyserFloorDb, DisplayGeometry::analyserCeilingDb, spectrumDb[i]);

    auto values = drawnValues();

    if (values != shownValues || selectedBand >= 0)
    {
        shownLevels = levels;
        shownValues = std::move (values);
        repaint();
        return;
    }

    // Only the trace moved: repaint the columns where it did. A steady tone moves the points
    // round it and leaves the rest still.
    const auto moved = [&] (size_t i) { return levels[i] != shownLevels[i]; };
    auto first = levels.size();
    auto last = first;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        if (moved (i))
        {
            first = std::min (first, i);
            last = i;
        }
    }

    if (first == levels.size())
        return;

    shownLevels = levels;
    repaint (columnsOfPoints ((int) first, (int) last));
}

juce::Rectangle<int> RVEQDisplay::columnsOfPoints (int first, int last) const
{
    // A point shapes the spline pieces up to two points either side of it; the glow's half
    // width and its antialiased edge reach a few pixels further.
    constexpr auto reach = 4.0f;
    const auto plot = DisplayGeometry::plotArea ((float) getWidth(), (float) getHeight());
    const auto xOf = [this] (int point) { return xForFrequency (DisplayGeometry::analyserFrequency (point)); };
    auto left = first <= 2 ? 0.0f : xOf (first - 2) - reach;
    auto right = last >= DisplayGeometry::analyserPoints - 3 ? (float) getWidth() : xOf (last + 2) + reach;

    // The rows under the trace are filled whole per step of the floor, which the moved pieces
    // decide: repaint whole steps.
    const auto origin = std::ceil (plot.getX());
    const auto step = (float) floorStep;
    left = std::max (0.0f, origin + std::floor ((left - origin) / step) * step);
    right = std::min ((float) getWidth(), origin + std::ceil ((right - origin) / step) * step);

    // A label is repainted whole: cut by the edge of a repaint, its glyphs' edge pixels come
    // out a few levels different from a whole paint's.
    auto labels = juce::Array<juce::Rectangle<float>>();
    for (const auto hz : DisplayGeometry::labelledFrequencies)
        labels.add (DisplayGeometry::frequencyLabelArea (xForFrequency ((float) hz), plot));
    for (const auto decibels : DisplayGeometry::gridGains)
        labels.add (DisplayGeometry::gainLabelArea (yForGain ((float) decibels), plot));

    for (const auto& label : labels)
    {
        if (label.getX() < left && label.getRight() > left)
            left = std::floor (label.getX());
        if (label.getX() < right && label.getRight() > right)
            right = std::ceil (label.getRight());
    }

    return juce::Rectangle<float>::leftTopRightBottom (left, 0.0f, right, (float) getHeight())
        .getSmallestIntegerContainer();
}

std::vector<float> RVEQDisplay::drawnValues() const
{
    std::vector<float> values;
    values.reserve (ParameterTable::entries.size() + 1);

    for (const auto& entry : ParameterTable::entries)
        if (entry.kind != ParameterKind::meter)
            values.push_back (plainValue (entry.id));

    values.push_back ((float) processor.getPreparedSampleRate());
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
    for (int i = 0; i < size; ++i)
        fftData[(size_t) i] = processor.getAnalyserSample ((int) ((start + i) % size));

    std::fill (fftData.begin() + size, fftData.end(), 0.0f);
    window.multiplyWithWindowingTable (fftData.data(), (size_t) size);
    fft.performFrequencyOnlyForwardTransform (fftData.data());

    const auto sampleRate = (float) DisplayGeometry::displaySampleRate (processor.getPreparedSampleRate());
    Analyser::follow (spectrumDb, Analyser::smoothAcrossPoints (Analyser::pointLevels (fftData.data(), sampleRate)));
}

//==============================================================================
void RVEQDisplay::paint (juce::Graphics& g)
{
    const auto spectrum = spectrumPoints();
    const auto response = responsePoints();

    // Over a backdrop, the rows that lie wholly below the curves are filled opaque; the areas'
    // gradients are blended pixel by pixel only above them.
    Floor floor;
    if (backdrop != nullptr && RowFill::rowsAreWholeDevicePixels (g))
        floor = floorBelow (spectrum, response);

    // The rows filled opaque below the floor cover the background there.
    const auto belowFloor = floorAreas (floor);
    drawBackground (g, belowFloor.opaque());
    drawGrid (g);
    fillBelowFloor (g, belowFloor);
    drawSpectrum (g, spectrum, floor);
    drawResponseCurve (g, response, floor);
    drawBandMarkers (g);
}

void RVEQDisplay::setBackdrop (std::function<juce::Colour (int)> rowColours)
{
    backdrop = std::move (rowColours);
    setOpaque (backdrop != nullptr);
}

juce::Rectangle<int> RVEQDisplay::getOpaquePixels() const noexcept
{
    return backdrop != nullptr ? RowFill::coveredPixels (getLocalBounds().toFloat().reduced (1.0f), 3.0f)
                               : juce::Rectangle<int>();
}

void RVEQDisplay::drawBackground (juce::Graphics& g, const juce::RectangleList<int>& hidden) const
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

        RowFill::fillRoundedRectangle (g, frame, 3.0f, 3.0f, layer, backdrop, hidden);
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
                    DisplayGeometry::frequencyLabelArea (xForFrequency ((float) hz), plot), juce::Justification::centred,
                    true);

    if (right > left)
        for (const auto decibels : DisplayGeometry::gridGains)
            g.drawText (DisplayGeometry::gainLabel (decibels),
                        DisplayGeometry::gainLabelArea (yForGain ((float) decibels), plot),
                        juce::Justification::bottomLeft, true);
}

std::array<juce::Point<float>, DisplayGeometry::analyserPoints> RVEQDisplay::spectrumPoints() const
{
    const auto plot = DisplayGeometry::plotArea ((float) getWidth(), (float) getHeight());
    const auto top = plot.getY();
    const auto bottom = plot.getBottom();

    // The floor on the plot's bottom edge, the ceiling on its top edge.
    std::array<juce::Point<float>, DisplayGeometry::analyserPoints> points;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto level = juce::jlimit (DisplayGeometry::analyserFloorDb, DisplayGeometry::analyserCeilingDb, spectrumDb[i]);
        points[i] = { xForFrequency (DisplayGeometry::analyserFrequency ((int) i)),
                      bottom + (level - DisplayGeometry::analyserFloorDb) * (top - bottom) / (DisplayGeometry::analyserCeilingDb - DisplayGeometry::analyserFloorDb) };
    }

    return points;
}

std::array<juce::Point<float>, DisplayGeometry::curvePoints> RVEQDisplay::responsePoints() const
{
    const auto sampleRate = DisplayGeometry::displaySampleRate (processor.getPreparedSampleRate());
    const auto levels = ResponseCurve::levels (processor.getParameterTree(), sampleRate);

    std::array<juce::Point<float>, DisplayGeometry::curvePoints> points;
    for (size_t k = 0; k < points.size(); ++k)
        points[k] = { xForFrequency (DisplayGeometry::curveFrequency ((int) k)), yForGain (levels[k]) };

    return points;
}

namespace
{
/** The Catmull-Rom spline's control points between points j and j + 1, its ends repeated. */
template <size_t count>
std::pair<juce::Point<float>, juce::Point<float>> splineControls (const std::array<juce::Point<float>, count>& points,
                                                                  int j)
{
    auto at = [&] (int i) { return points[(size_t) juce::jlimit (0, (int) count - 1, i)]; };
    return { at (j) + (at (j + 1) - at (j - 1)) / 6.0f, at (j + 1) - (at (j + 2) - at (j)) / 6.0f };
}

} // namespace

RVEQDisplay::Floor
RVEQDisplay::floorBelow (const std::array<juce::Point<float>, DisplayGeometry::analyserPoints>& spectrum,
                         const std::array<juce::Point<float>, DisplayGeometry::curvePoints>& response) const
{
    const auto plot = DisplayGeometry::plotArea ((float) getWidth(), (float) getHeight());
    Floor floor;
    floor.left = (int) std::ceil (plot.getX());
    floor.right = (int) std::floor (plot.getRight());
    floor.bottom = (int) std::floor (plot.getBottom());

    if (floor.right <= floor.left)
        return {};

    const auto steps = (size_t) ((floor.right - floor.left + floorStep - 1) / floorStep);

    // A curve piece lies within the hull of its points; every step it may touch, a pixel either
    // side, must stay above the piece's lowest point.
    auto lowerTo = [&] (std::vector<float>& deepest, std::initializer_list<juce::Point<float>> hull) {
        auto minX = std::numeric_limits<float>::max(), maxX = std::numeric_limits<float>::lowest();
        auto maxY = std::numeric_limits<float>::lowest();
        for (const auto& p : hull)
        {
            minX = std::min (minX, p.x);
            maxX = std::max (maxX, p.x);
            maxY = std::max (maxY, p.y);
        }

        const auto first = juce::jlimit (0, (int) steps - 1, ((int) std::floor (minX) - 1 - floor.left) / floorStep);
        const auto last = juce::jlimit (0, (int) steps - 1, ((int) std::ceil (maxX) + 1 - floor.left) / floorStep);
        for (auto k = (size_t) first; k <= (size_t) last; ++k)
            deepest[k] = std::max (deepest[k], maxY);
    };

    std::vector<float> spectrumDepth (steps, 0.0f), responseDepth (steps, 0.0f);

    for (int j = 0; j + 1 < (int) spectrum.size(); ++j)
    {
        const auto [c1, c2] = splineControls (spectrum, j);
        lowerTo (spectrumDepth, { spectrum[(size_t) j], c1, c2, spectrum[(size_t) j + 1] });
    }

    for (size_t k = 0; k + 1 < response.size(); ++k)
        lowerTo (responseDepth, { response[k], response[k + 1] });

    // Below both, the response's area is filled before the spectrum's strokes, which its own
    // layers would otherwise cover: the floor under both also stays clear of the strokes' glow.
    const auto rowBelow = [&] (float depth) { return std::min (floor.bottom, (int) std::ceil (depth) + 1); };
    const auto spectrumGlow = 2.5f;
    for (size_t k = 0; k < steps; ++k)
    {
        floor.spectrum.push_back (rowBelow (spectrumDepth[k]));
        floor.both.push_back (std::max (rowBelow (spectrumDepth[k] + spectrumGlow), rowBelow (responseDepth[k])));
    }

    return floor;
}

juce::Path RVEQDisplay::areaUnder (const juce::Path& curve, const Floor& floor, const std::vector<int>& steps) const
{
    const auto plot = DisplayGeometry::plotArea ((float) getWidth(), (float) getHeight());
    auto area = curve;
    area.lineTo (plot.getRight(), plot.getBottom());
    area.lineTo (plot.getX(), plot.getBottom());
    area.closeSubPath();

    if (steps.empty())
        return area;

    // The rows below the steps are filled as opaque rows before: cut out of the area, they
    // leave the pixels above them exactly as they were.
    const auto x = [&] (size_t k) { return (float) std::min (floor.right, floor.left + (int) k * floorStep); };
    const auto bottom = (float) floor.bottom;
    area.startNewSubPath (x (0), bottom);
    area.lineTo (x (steps.size()), bottom);
    for (auto k = steps.size(); k > 0; --k)
    {
        area.lineTo (x (k), (float) steps[k - 1]);
        area.lineTo (x (k - 1), (float) steps[k - 1]);
    }
    area.closeSubPath();
    area.setUsingNonZeroWinding (false);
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

RVEQDisplay::FloorAreas RVEQDisplay::floorAreas (const Floor& floor) const
{
    FloorAreas areas;
    if (floor.both.empty())
        return areas;

    // Below the spectrum's floor only its area lies wholly; below the floor under both, both do.
    for (size_t k = 0; k < floor.both.size(); ++k)
    {
        const auto left = floor.left + (int) k * floorStep;
        const auto right = std::min (floor.right, left + floorStep);
        areas.spectrumOnly.add (
            juce::Rectangle<int>::leftTopRightBottom (left, floor.spectrum[k], right, floor.both[k]));
        areas.both.add (juce::Rectangle<int>::leftTopRightBottom (left, floor.both[k], right, floor.bottom));
    }

    const auto plot = DisplayGeometry::plotArea ((float) getWidth(), (float) getHeight());
    for (const auto hz : DisplayGeometry::gridFrequencies)
        areas.crossed.add ({ juce::roundToInt (xForFrequency ((float) hz)), 0, 1, getHeight() });

    for (const auto hz : DisplayGeometry::labelledFrequencies)
        areas.crossed.add (
            DisplayGeometry::frequencyLabelArea (xForFrequency ((float) hz), plot).getSmallestIntegerContainer());

    for (const auto decibels : DisplayGeometry::gridGains)
        areas.crossed.add (
            DisplayGeometry::gainLabelArea (yForGain ((float) decibels), plot).getSmallestIntegerContainer());

    return areas;
}

juce::RectangleList<int> RVEQDisplay::FloorAreas::opaque() const
{
    auto filled = spectrumOnly;
    filled.add (both);
    filled.subtract (crossed);
    return filled;
}

void RVEQDisplay::fillBelowFloor (juce::Graphics& g, const FloorAreas& areas) const
{
    if (areas.spectrumOnly.isEmpty() && areas.both.isEmpty())
        return;

    // Each row there is one colour, the background with a gain line in five rows, except where
    // frequency lines and labels cross it.
    const auto& crossed = areas.crossed;

    const auto frame = getLocalBounds().toFloat().reduced (1.0f);
    const RowFill::Layer background { RVEQPalette::panelRaised.withAlpha (0.62f), RVEQPalette::background, frame.getY(),
                                      frame.getBottom() };
    const auto toLayer = [] (const juce::ColourGradient& gradient) {
        return RowFill::Layer { gradient.getColour (0), gradient.getColour (1), gradient.point1.y, gradient.point2.y };
    };
    const auto spectrum = toLayer (spectrumGradient());
    const auto response = toLayer (responseGradient());

    const auto& gains = DisplayGeometry::gridGains;
    std::array<int, DisplayGeometry::gridGains.size()> gainRows {};
    for (size_t i = 0; i < gains.size(); ++i)
        gainRows[i] = juce::roundToInt (yForGain ((float) gains[i]));

    // In the order the layers are drawn: background, gain line, spectrum, response.
    const auto spectrumRow = [&] (int y) {
        auto colour = background.over (backdrop (y), y);
        for (size_t i = 0; i < gains.size(); ++i)
            if (y == gainRows[i])
                colour = RowFill::blendedOver (
                    colour, RVEQPalette::outline.withAlpha (gains[i] == 0 ? DisplayGeometry::mainGridLineAlpha
                                                                          : DisplayGeometry::gridLineAlpha));
        return spectrum.over (colour, y);
    };

    auto fillRows = [&] (juce::RectangleList<int> area, const std::function<juce::Colour (int)>& colourOfRow) {
        area.subtract (crossed);
        if (area.isEmpty())
            return;

        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        const auto bounds = area.getBounds();
        RowFill::fillRows (g, bounds.getY(), bounds.getBottom(), (float) bounds.getX(), (float) bounds.getRight(),
                           colourOfRow);
    };

    fillRows (areas.spectrumOnly, spectrumRow);
    fillRows (areas.both, [&] (int y) { return response.over (spectrumRow (y), y); });

    // Where the grid crosses, the areas are blended over it as they always were; above the floor
    // under both, the response's own area still follows.
    auto crossedBelow = areas.spectrumOnly;
    crossedBelow.add (areas.both);
    crossedBelow.clipTo (crossed);
    auto both = areas.both;
    both.clipTo (crossed);

    for (const auto& [area, gradient] :
         { std::pair { crossedBelow, spectrumGradient() }, { both, responseGradient() } })
    {
        if (area.isEmpty())
            continue;

        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        g.setGradientFill (gradient);
        g.fillRect (area.getBounds());
    }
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

void RVEQDisplay::drawSpectrum (juce::Graphics& g,
                                const std::array<juce::Point<float>, DisplayGeometry::analyserPoints>& points,
                                const Floor& floor) const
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

    g.setGradientFill (spectrumGradient());
    g.fillPath (areaUnder (spline (0, points.size() - 1), floor, floor.spectrum));

    const auto [first, last] = piecesReaching (points, g.getClipBounds());
    const auto trace = spline (first, last);

    g.setColour (RVEQPalette::accent.withAlpha (0.09f));
    g.strokePath (trace, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (RVEQPalette::accent.withAlpha (0.58f));
    g.strokePath (trace, juce::PathStrokeType (1.35f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void RVEQDisplay::drawResponseCurve (juce::Graphics& g,
                                     const std::array<juce::Point<float>, DisplayGeometry::curvePoints>& points,
                                     const Floor& floor) const
{
    const auto polyline = [&points] (size_t first, size_t last) {
        juce::Path path;
        path.preallocateSpace (3 * (int) (last - first + 1));
        path.startNewSubPath (points[first]);
        for (auto k = first + 1; k <= last; ++k)
            path.lineTo (points[k]);
        return path;
    };

    g.setGradientFill (responseGradient());
    g.fillPath (areaUnder (polyline (0, points.size() - 1), floor, floor.both));

    const auto [first, last] = piecesReaching (points, g.getClipBounds());
    const auto curve = polyline (first, last);

    g.setColour (RVEQPalette::accent.withAlpha ((juce::uint8) 0x21));
    g.strokePath (curve, juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    g.setColour (RVEQPalette::accent.brighter (0.3f));
    g.strokePath (curve, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

void RVEQDisplay::drawBandMarkers (juce::Graphics& g) const
{
    for (int band = 0; band < ParameterIds::numBands; ++band)
    {
        const auto b = (size_t) band;
        const auto p = bandPoint (band);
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
