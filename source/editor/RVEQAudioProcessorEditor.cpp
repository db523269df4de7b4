#include "RVEQAudioProcessorEditor.h"

#include "EditorLayout.h"
#include "EditorPainting.h"
#include "look/Fonts.h"
#include "look/RVEQPalette.h"
#include "processor/Parameters.h"
#include "processor/UserFiles.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace Id = ParameterIds;

const juce::Identifier bandActive ("bandActive");
} // namespace

RVEQAudioProcessorEditor::RVEQAudioProcessorEditor (RVEQAudioProcessor& p, const juce::File& sizeSettingsFile)
    : AudioProcessorEditor (p),
      audioProcessor (p),
      sizeStore (p, sizeSettingsFile),
      display (p),
      presetSession (p, UserFiles::presetFolderBeside (sizeSettingsFile))
{
    setLookAndFeel (&lookAndFeel);
    setResizable (true, true);

    // The framework marks its tooltip opaque, but ours has rounded corners: what lies beneath
    // them must still be painted.
    tooltipWindow.setOpaque (false);

    // The layers paint every pixel of the window; they go first, behind everything else.
    setOpaque (true);
    addAndMakeVisible (layers, 0);
    for (auto& meter : meters)
        addChildComponent (meter);
    shownLook = currentLook();

    // The limits may already give the window a first size and layout; the store keeps
    // nothing until it has been loaded below.
    setResizeLimits (EditorSizeStore::minWidth, EditorSizeStore::minHeight, EditorSizeStore::maxWidth,
                     EditorSizeStore::maxHeight);
    getConstrainer()->setFixedAspectRatio ((double) EditorLayout::referenceWidth / EditorLayout::referenceHeight);

    // Not through the constrainer: a stored size with another ratio opens as it is.
    const auto size = sizeStore.load();
    setSize (size.width, size.height);

    // The display lies on the upper middle panel, below its header band.
    display.setBackdrop ([this] (int y) {
        const auto row = display.getY() + y;
        return panelBodyInWindow (1).over (EditorPainting::backgroundRow (row, getHeight()), row);
    });
    addAndMakeVisible (display);

    setupSlider (inputGainSlider, Id::inputGain, "GAIN", RVEQPalette::accent);
    setupSlider (outputGainSlider, Id::outputGain, "GAIN", RVEQPalette::accent);

    setupButton (polarityButton, Id::phase, "POLARITY");
    setupButton (filtersButton, Id::filtersOn, "FILTERS IN");
    setupButton (eqButton, Id::eqOn, "EQ IN");
    setupButton (bypassButton, Id::bypass, "BYPASS");

    resetButton.setButtonText ("RESET");
    resetButton.onClick = [this] { resetFiltersAndBands(); };
    resetButton.setWantsKeyboardFocus (false);
    addAndMakeVisible (resetButton);

    setupButton (lowCutButton, Id::highPassOn, "IN");
    setupButton (highCutButton, Id::lowPassOn, "IN");

    setupSlider (lowCutSlider, Id::highPass, "FREQ", RVEQPalette::accent);
    setupSlider (highCutSlider, Id::lowPass, "FREQ", RVEQPalette::bandColours[5]);
    switchOnWhenTouched (lowCutSlider, Id::filtersOn, Id::highPassOn);
    switchOnWhenTouched (highCutSlider, Id::filtersOn, Id::lowPassOn);

    for (size_t b = 0; b < bandButtons.size(); ++b)
    {
        const auto colour = RVEQPalette::bandColours[b];
        setupButton (bandButtons[b], Id::bandOn[b], "IN");
        setupSlider (bandFreqSliders[b], Id::bandFreq[b], "FREQ", colour);
        setupSlider (bandGainSliders[b], Id::bandGain[b], "GAIN", colour);
        switchOnWhenTouched (bandFreqSliders[b], Id::eqOn, Id::bandOn[b]);
        switchOnWhenTouched (bandGainSliders[b], Id::eqOn, Id::bandOn[b]);
    }

    for (size_t q = 0; q < bandQSliders.size(); ++q)
    {
        setupSlider (bandQSliders[q], Id::bandQ[q + 1], "Q", RVEQPalette::bandColours[q + 1]);
        switchOnWhenTouched (bandQSliders[q], Id::eqOn, Id::bandOn[q + 1]);
    }

    // Last, so that the controls before it keep their places in the child order.
    setupButton (analogMatchButton, Id::analogMatch, "ANALOG MATCH");
    analogMatchButton.setTooltip ("Analog-matched response: every section keeps its analog shape up to 20 kHz");

    for (auto* button : { &undoButton, &redoButton })
    {
        // Like RESET: no focus, so that Return stays the host's. Unlike it, never lit.
        button->setWantsKeyboardFocus (false);
        button->setClickingTogglesState (false);
        addAndMakeVisible (button);
    }
    undoButton.setButtonText ("UNDO");
    redoButton.setButtonText ("REDO");
    undoButton.setTooltip ("Undo the last edit in this window (Ctrl+Z)");
    redoButton.setTooltip ("Redo (Ctrl+Shift+Z or Ctrl+Y)");
    undoButton.onClick = [this] { history.undo(); };
    redoButton.onClick = [this] { history.redo(); };
    history.onChange = [this] {
        undoButton.setEnabled (history.canUndo());
        redoButton.setEnabled (history.canRedo());
    };
    history.onChange();
    for (auto* button : { &slotAButton, &slotBButton, &copySlotButton })
    {
        button->setWantsKeyboardFocus (false);
        button->setClickingTogglesState (false);
        addAndMakeVisible (button);
    }
    slotAButton.setButtonText ("A");
    slotBButton.setButtonText ("B");
    copySlotButton.setButtonText ("COPY");
    slotAButton.setTooltip ("Compare: settings A");
    slotBButton.setTooltip ("Compare: settings B");
    slotAButton.onClick = [this] {
        comparison.switchTo ('A');
        showActiveSlot();
    };
    slotBButton.onClick = [this] {
        comparison.switchTo ('B');
        showActiveSlot();
    };
    copySlotButton.onClick = [this] { comparison.copyToOther(); };
    showActiveSlot();

    // Added after A/B, so that every control before keeps its place in the child order.
    setupButton (stereoModeButton, Id::stereoMode, "MID / SIDE");
    stereoModeButton.setTooltip ("Mid/Side: the sections run on mid and side instead of left and right");
    for (size_t k = 0; k < placementButtons.size(); ++k)
    {
        placementButtons[k] = std::make_unique<PlacementButton> (audioProcessor, Id::placement[k]);
        addAndMakeVisible (*placementButtons[k]);
        placementButtons[k]->setBounds (EditorLayout::scaled (EditorLayout::placementButton ((int) k), getWidth(), getHeight()));
    }
    showStereoControls();

    addAndMakeVisible (presetMenu);

    // The slot and the preset in use are undone with the parameters a switch or a load set.
    comparison.recordStateChange = presetSession.recordStateChange = [this] (std::function<void (bool)> setTo) {
        history.noteStateChange ([this, setTo = std::move (setTo)] (bool after) {
            setTo (after);
            showActiveSlot();
            presetMenu.refresh();
        });
    };

    display.beforeChangeWithoutGesture = [this] (juce::AudioProcessorParameter& parameter) {
        history.noteChangeWithoutGesture (parameter);
    };

    // The window takes the keyboard focus when its background is clicked, for undo and redo.
    setWantsKeyboardFocus (true);

    // A peak held from before the window opened is not news.
    for (int slot = 0; slot < 2; ++slot)
    {
        audioProcessor.takeHeldInputLevelDb (slot);
        audioProcessor.takeHeldOutputLevelDb (slot);
    }

    startTimer (33);
}

RVEQAudioProcessorEditor::~RVEQAudioProcessorEditor()
{
    endOpenSliderDrags();
    setLookAndFeel (nullptr);
}

void RVEQAudioProcessorEditor::endOpenSliderDrags()
{
    // A slider tells its attachment that a drag has ended only on release; once the attachments
    // are gone nobody would end the host's gesture, and the host would keep the control touched.
    // The release also takes down the drag's value bubble, a child of this window, so the
    // sliders are listed before any is released.
    std::vector<juce::Slider*> sliders { &inputGainSlider, &outputGainSlider, &lowCutSlider, &highCutSlider };
    for (auto* group : { bandFreqSliders.data(), bandGainSliders.data() })
        for (size_t band = 0; band < bandFreqSliders.size(); ++band)
            sliders.push_back (group + band);
    for (auto& slider : bandQSliders)
        sliders.push_back (&slider);

    const auto now = juce::Time::getCurrentTime();

    for (auto* slider : sliders)
    {
        if (slider->getThumbBeingDragged() < 0)
            continue;

        slider->mouseUp ({ juce::Desktop::getInstance().getMainMouseSource(),
                           {},
                           {},
                           juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation,
                           juce::MouseInputSource::defaultRotation,
                           juce::MouseInputSource::defaultTiltX,
                           juce::MouseInputSource::defaultTiltY,
                           slider,
                           slider,
                           now,
                           {},
                           now,
                           1,
                           false });
    }
}

//==============================================================================
void RVEQAudioProcessorEditor::setupSlider (juce::Slider& slider, const char* parameterId, const juce::String& caption,
                                            juce::Colour colour)
{
    const juce::String id (parameterId);

    slider.setComponentID (caption);
    slider.setName (caption);

    const auto rotary = id == Id::inputGain || id == Id::outputGain || id == Id::highPass || id == Id::lowPass;
    slider.setSliderStyle (rotary ? juce::Slider::RotaryHorizontalVerticalDrag : juce::Slider::LinearBar);
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);

    if (rotary)
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 74, 20);
    else
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    if (id.containsIgnoreCase ("gain"))
        slider.setTextValueSuffix (" dB");
    else if (caption == "FREQ" || id == Id::highPass || id == Id::lowPass)
        slider.setTextValueSuffix (" Hz");

    // A plain click on a value box must not jump its value to where the click landed: it is a
    // readout that drags, not a track.
    if (! rotary)
        slider.setSliderSnapsToMousePosition (false);

    slider.setPopupDisplayEnabled (true, true, this, 2000);
    slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    addAndMakeVisible (slider);

    // Joining an editor that already has its look-and-feel does not tell the slider, so a knob's
    // text box would keep the colours of the framework's default look; rebuild it with ours.
    slider.sendLookAndFeelChange();

    sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        audioProcessor.getParameterTree(), id, slider));
}

void RVEQAudioProcessorEditor::setupButton (juce::ToggleButton& button, const char* parameterId,
                                            const juce::String& text)
{
    button.setButtonText (text);
    button.setClickingTogglesState (true);
    // A switch with the keyboard focus clicks itself on Return, and any click in the window hands
    // the focus to the first switch: a later Return, meant for the host, would flip it or reset
    // every band. The keys stay the host's.
    button.setWantsKeyboardFocus (false);
    addAndMakeVisible (button);

    buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        audioProcessor.getParameterTree(), parameterId, button));
}

void RVEQAudioProcessorEditor::setPlainValueWithGesture (const char* parameterId, float value)
{
    auto* parameter = audioProcessor.getParameterTree().getParameter (parameterId);
    if (parameter == nullptr)
        return;

    // Sent even when the value is already there, so the host sees every touch.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    parameter->endChangeGesture();
}

void RVEQAudioProcessorEditor::switchOnWhenTouched (juce::Slider& slider, const char* sectionId, const char* ownId)
{
    // The framework calls this for a drag, a wheel step, a double-click return and a typed value,
    // after the slider's own gesture has begun.
    slider.onDragStart = [this, sectionId, ownId] {
        setPlainValueWithGesture (sectionId, 1.0f);
        setPlainValueWithGesture (ownId, 1.0f);
    };
}

void RVEQAudioProcessorEditor::resetFiltersAndBands()
{
    for (const auto* id : resetParameterIds)
    {
        if (auto* parameter = audioProcessor.getParameterTree().getParameter (id))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
            parameter->endChangeGesture();
        }
    }
}

//==============================================================================
void RVEQAudioProcessorEditor::timerCallback()
{
    showActiveSlot();
    presetMenu.refresh();
    showStereoControls();

    for (size_t c = 0; c < displayInputDb.size(); ++c)
    {
        // The last block's level, or a higher one from a block since the last tick.
        const auto slot = (int) c;
        const auto input = std::max (audioProcessor.getInputLevelDb (slot), audioProcessor.takeHeldInputLevelDb (slot));
        const auto output =
            std::max (audioProcessor.getOutputLevelDb (slot), audioProcessor.takeHeldOutputLevelDb (slot));
        displayInputDb[c] = std::max (displayInputDb[c] - 1.2f, input);
        displayOutputDb[c] = std::max (displayOutputDb[c] - 1.2f, output);
    }

    const auto look = currentLook();
    if (! (look == shownLook))
    {
        repaintChangedLooks (shownLook, look);
        shownLook = look;
    }

    for (size_t c = 0; c < 2; ++c)
    {
        meters[c].setLevel (displayInputDb[c]);
        meters[2 + c].setLevel (displayOutputDb[c]);
    }

    // Only the band's own switch counts, not "eqOn" or the bypass.
    auto shade = [] (juce::Slider& slider, bool on) {
        auto& sliderProperties = slider.getProperties();
        if (sliderProperties.contains (bandActive) && (bool) sliderProperties[bandActive] == on)
            return;

        sliderProperties.set (bandActive, on);
        slider.repaint();
    };

    for (size_t b = 0; b < bandButtons.size(); ++b)
    {
        const auto on = bandButtons[b].getToggleState();
        shade (bandFreqSliders[b], on);
        shade (bandGainSliders[b], on);

        if (b >= 1 && b <= bandQSliders.size())
            shade (bandQSliders[b - 1], on);
    }
}

RVEQAudioProcessorEditor::Look RVEQAudioProcessorEditor::currentLook() const
{
    Look look;
    look.eqOn = eqButton.getToggleState();
    look.filtersOn = filtersButton.getToggleState();
    look.lowCutOn = lowCutButton.getToggleState();
    look.highCutOn = highCutButton.getToggleState();
    look.mono = audioProcessor.getTotalNumInputChannels() == 1;

    for (size_t b = 0; b < bandButtons.size(); ++b)
        look.bandOn[b] = bandButtons[b].getToggleState();

    return look;
}

juce::AffineTransform RVEQAudioProcessorEditor::windowTransform() const noexcept
{
    return juce::AffineTransform::scale (EditorLayout::scaleX (getWidth()), EditorLayout::scaleY (getHeight()));
}

juce::Rectangle<int> RVEQAudioProcessorEditor::inWindow (juce::Rectangle<float> reference) const
{
    const auto toWindow = windowTransform();
    return reference.transformedBy (toWindow).getSmallestIntegerContainer().expanded (1);
}

void RVEQAudioProcessorEditor::repaintChangedLooks (const Look& shown, const Look& now)
{
    if (shown.mono != now.mono)
    {
        placeMeters();
        layers.repaint();
        return;
    }

    // A panel's look is its header line and title.
    const auto allPanels = panels();
    const auto header = [&] (size_t panel) { return inWindow (allPanels[panel].area.withHeight (37.0f)); };

    if (shown.eqOn != now.eqOn)
        layers.repaint (header (1));
    if ((shown.eqOn || shown.filtersOn) != (now.eqOn || now.filtersOn))
        layers.repaint (header (2));

    const std::array<bool, 8> cardsShown { shown.lowCutOn, shown.bandOn[0], shown.bandOn[1], shown.bandOn[2],
                                           shown.bandOn[3], shown.bandOn[4], shown.bandOn[5], shown.highCutOn };
    const std::array<bool, 8> cardsNow { now.lowCutOn, now.bandOn[0], now.bandOn[1], now.bandOn[2],
                                         now.bandOn[3], now.bandOn[4], now.bandOn[5], now.highCutOn };

    for (size_t column = 0; column < cardsNow.size(); ++column)
        if (cardsShown[column] != cardsNow[column])
            layers.repaint (inWindow (EditorLayout::columnCard ((int) column)));
}

//==============================================================================
void RVEQAudioProcessorEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    auto place = [width, height] (juce::Component& child, juce::Rectangle<int> reference) {
        child.setBounds (EditorLayout::scaled (reference, width, height));
    };

    layers.setBounds (getLocalBounds());
    placeMeters();

    place (filtersButton, EditorLayout::filtersButton);
    place (eqButton, EditorLayout::eqButton);
    place (resetButton, EditorLayout::resetButton);
    place (bypassButton, EditorLayout::bypassButton);
    place (display, EditorLayout::display);
    place (inputGainSlider, EditorLayout::inputGainSlider);
    place (polarityButton, EditorLayout::polarityButton);
    place (outputGainSlider, EditorLayout::outputGainSlider);
    place (lowCutButton, EditorLayout::lowCutButton);
    place (highCutButton, EditorLayout::highCutButton);
    place (analogMatchButton, EditorLayout::analogMatchButton);
    place (slotAButton, EditorLayout::slotAButton);
    place (slotBButton, EditorLayout::slotBButton);
    place (copySlotButton, EditorLayout::copySlotButton);
    place (presetMenu, EditorLayout::presetMenu);
    place (undoButton, EditorLayout::undoButton);
    place (redoButton, EditorLayout::redoButton);
    place (stereoModeButton, EditorLayout::stereoModeButton);
    for (size_t k = 0; k < placementButtons.size(); ++k)
        if (placementButtons[k] != nullptr) // the first size comes before they are made
            place (*placementButtons[k], EditorLayout::placementButton ((int) k));
    place (lowCutSlider, EditorLayout::lowCutSlider);
    place (highCutSlider, EditorLayout::highCutSlider);

    for (size_t b = 0; b < bandButtons.size(); ++b)
    {
        place (bandButtons[b], EditorLayout::bandButton ((int) b));
        place (bandGainSliders[b], EditorLayout::bandGainSlider ((int) b));
        place (bandFreqSliders[b], EditorLayout::bandFreqSlider ((int) b));
    }

    for (size_t q = 0; q < bandQSliders.size(); ++q)
        place (bandQSliders[q], EditorLayout::bandQSlider ((int) q + 1));

    sizeStore.save (width, height);
}

void RVEQAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Only the background: a double-click on a control keeps its own meaning.
    if (e.originalComponent == this)
        setSize (EditorSizeStore::defaultWidth, EditorSizeStore::defaultHeight);
}

void RVEQAudioProcessorEditor::showActiveSlot()
{
    const auto active = comparison.activeSlot();
    slotAButton.setToggleState (active == 'A', juce::dontSendNotification);
    slotBButton.setToggleState (active == 'B', juce::dontSendNotification);
    copySlotButton.setTooltip (active == 'A' ? "Copy A to B" : "Copy B to A");
}

void RVEQAudioProcessorEditor::showStereoControls()
{
    // A mono instance has no second channel to place sections on.
    const auto stereo = audioProcessor.getTotalNumInputChannels() >= 2;
    const auto midSide = stereoModeButton.getToggleState();

    stereoModeButton.setVisible (stereo);
    for (auto& button : placementButtons)
    {
        button->setVisible (stereo);
        button->showMode (midSide);
    }
}

void RVEQAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    if (e.originalComponent == this)
        grabKeyboardFocus();
}

bool RVEQAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // With nothing focused the framework still hands the window's keys to the editor: they are
    // the host's then.
    if (! hasKeyboardFocus (true))
        return false;

    const auto command = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;

    if (key == juce::KeyPress ('z', command, 0))
    {
        history.undo();
        return true;
    }

    if (key == juce::KeyPress ('z', command | shift, 0) || key == juce::KeyPress ('y', command, 0))
    {
        history.redo();
        return true;
    }

    return false;
}

void RVEQAudioProcessorEditor::placeMeters()
{
    const auto toWindow = windowTransform();
    const auto mono = audioProcessor.getTotalNumInputChannels() == 1;

    if (mono)
    {
        meters[0].place ({ 66.0f, 426.0f, 29.0f, 236.0f }, toWindow);
        meters[2].place ({ 1486.0f, 426.0f, 29.0f, 236.0f }, toWindow);
    }
    else
    {
        meters[0].place ({ 48.0f, 426.0f, 27.0f, 236.0f }, toWindow);
        meters[1].place ({ 85.0f, 426.0f, 27.0f, 236.0f }, toWindow);
        meters[2].place ({ 1468.0f, 426.0f, 27.0f, 236.0f }, toWindow);
        meters[3].place ({ 1505.0f, 426.0f, 27.0f, 236.0f }, toWindow);
    }

    meters[0].setVisible (true);
    meters[1].setVisible (! mono);
    meters[2].setVisible (true);
    meters[3].setVisible (! mono);
}

//==============================================================================
void RVEQAudioProcessorEditor::paintLayers (juce::Graphics& g) const
{
    const auto toWindow = windowTransform();

    // The translucent layers are filled as opaque rows in window pixels (see RowFill), over the
    // background's rows, worked out once for this paint.
    std::vector<juce::Colour> background;
    background.reserve ((size_t) getHeight());
    for (int y = 0; y < getHeight(); ++y)
        background.push_back (EditorPainting::backgroundRow (y, getHeight()));

    drawBackground (g, toWindow, background);
    drawPanels (g, toWindow, background);
    drawColumnCards (g, toWindow, background);

    // Everything else is drawn in reference units.
    const juce::Graphics::ScopedSaveState state (g);
    g.addTransform (toWindow);
    drawHeader (g);
    drawMeterCaptions (g);
}

RowFill::Layer RVEQAudioProcessorEditor::panelBodyInWindow (size_t panel) const
{
    const auto toWindow = windowTransform();
    return EditorPainting::panelBody (panels()[panel].area.transformedBy (toWindow));
}

std::array<RVEQAudioProcessorEditor::Panel, 4> RVEQAudioProcessorEditor::panels() const
{
    const auto eqOn = eqButton.getToggleState();
    const auto filtersOn = filtersButton.getToggleState();

    return { {
        { "INPUT", { 20.0f, 95.0f, 140.0f, 635.0f }, true },
        { "FREQUENCY RESPONSE", { 170.0f, 95.0f, 1260.0f, 305.0f }, eqOn },
        { "EQ + FILTERS", { 170.0f, 410.0f, 1260.0f, 320.0f }, eqOn || filtersOn },
        { "OUTPUT", { 1440.0f, 95.0f, 140.0f, 635.0f }, true },
    } };
}

void RVEQAudioProcessorEditor::drawBackground (juce::Graphics& g, const juce::AffineTransform& toWindow,
                                               const std::vector<juce::Colour>& rows) const
{
    const auto width = getWidth();
    const auto height = getHeight();

    // Where the panels cover it with opaque rows, the background is not filled first.
    const juce::Graphics::ScopedSaveState state (g);
    if (RowFill::rowsAreWholeDevicePixels (g))
        for (const auto& panel : panels())
            g.excludeClipRegion (RowFill::coveredPixels (panel.area.transformedBy (toWindow), 8.0f * toWindow.mat11));

    // The gradient is vertical, so each row is one colour: filled row by row it costs a fraction
    // of the software renderer's per-pixel gradient fill over the whole window. Scan lines, every
    // 4 window pixels at any size, are blended into their rows. On a display that scales by a
    // fraction a row covers device pixels partly; each row then reaches into the next, which
    // paints over it, so a device pixel only ever mixes two neighbouring rows.
    const auto rowHeight = g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f ? 1 : 2;

    // Neighbouring rows of one colour go as one rectangle.
    for (int y = 0; y < height;)
    {
        auto end = y + 1;
        while (end < height && rows[(size_t) end] == rows[(size_t) y])
            ++end;

        g.setColour (rows[(size_t) y]);
        g.fillRect (0, y, width, end - y - 1 + rowHeight);
        y = end;
    }
}

void RVEQAudioProcessorEditor::drawPanels (juce::Graphics& g, const juce::AffineTransform& toWindow,
                                           const std::vector<juce::Colour>& rows) const
{
    const auto allPanels = panels();
    const auto background = [&rows] (int y) { return rows[(size_t) juce::jlimit (0, (int) rows.size() - 1, y)]; };

    // The input and output panels lie on the same rows: their bodies are filled together.
    const auto& input = allPanels[0];
    const auto& output = allPanels[3];
    EditorPainting::fillPanelBodies (g, { input.area, output.area }, toWindow, background);
    for (const auto* panel : { &input, &output })
        EditorPainting::drawPanelFace (g, panel->area, panel->title, panel->active, toWindow, background);

    // The display covers the second panel, and the column cards the third, with opaque pixels
    // of their own.
    const auto& response = allPanels[1];
    EditorPainting::drawPanel (g, response.area, response.title, response.active, toWindow, background,
                               display.getOpaquePixels() + display.getPosition());

    const auto& filters = allPanels[2];
    juce::RectangleList<int> underCards;
    for (int column = 0; column < 8; ++column)
        underCards.add (RowFill::coveredPixels (EditorLayout::columnCard (column).transformedBy (toWindow), 3.0f * toWindow.mat11));
    EditorPainting::drawPanel (g, filters.area, filters.title, filters.active, toWindow, background, underCards);
}

void RVEQAudioProcessorEditor::drawHeader (juce::Graphics& g) const
{
    auto title = Fonts::bold (28.0f);
    title.setExtraKerningFactor (0.08f);
    g.setColour (RVEQPalette::text);
    g.setFont (title);
    g.drawText ("RV-EQ", juce::Rectangle<float> (28.0f, 16.0f, 260.0f, 38.0f), juce::Justification::centredLeft, true);

    g.setColour (RVEQPalette::textDim);
    drawCaption (g, EditorLayout::banner, juce::Justification::centredLeft, Fonts::plain);

    g.setColour (RVEQPalette::accent.withAlpha ((juce::uint8) 71));
    g.drawLine (28.0f, 69.0f, 1572.0f, 69.0f, 1.0f);
}

void RVEQAudioProcessorEditor::drawColumnCards (juce::Graphics& g, const juce::AffineTransform& toWindow,
                                                const std::vector<juce::Colour>& rows) const
{
    struct Column
    {
        juce::Colour colour;
        bool on;
    };

    // The switches are read once, before the first card.
    const std::array<Column, 8> columns { {
        { RVEQPalette::accent, lowCutButton.getToggleState() },
        { RVEQPalette::bandColours[0], bandButtons[0].getToggleState() },
        { RVEQPalette::bandColours[1], bandButtons[1].getToggleState() },
        { RVEQPalette::bandColours[2], bandButtons[2].getToggleState() },
        { RVEQPalette::bandColours[3], bandButtons[3].getToggleState() },
        { RVEQPalette::bandColours[4], bandButtons[4].getToggleState() },
        { RVEQPalette::bandColours[5], bandButtons[5].getToggleState() },
        { RVEQPalette::bandColours[5], highCutButton.getToggleState() },
    } };

    // The cards lie on the lower middle panel, below its header band, side by side: the colours
    // of the rows beneath them are worked out once for all eight.
    const auto panel = panelBodyInWindow (2);
    const auto cards = EditorLayout::columnCard (0).transformedBy (toWindow);
    const auto firstRow = (int) std::floor (cards.getY());
    std::vector<juce::Colour> below;
    for (auto y = firstRow; y < (int) std::ceil (cards.getBottom()); ++y)
        below.push_back (panel.over (rows[(size_t) juce::jlimit (0, (int) rows.size() - 1, y)], y));

    std::vector<juce::Rectangle<float>> cardAreas;
    for (int column = 0; column < 8; ++column)
        cardAreas.push_back (EditorLayout::columnCard (column).transformedBy (toWindow));

    RowFill::fillRoundedRectangles (g, cardAreas, 3.0f * toWindow.mat00, 3.0f * toWindow.mat11,
                                    RowFill::Layer::flat (EditorPainting::cardColour),
                                    [&] (int y) { return below[(size_t) (y - firstRow)]; });

    for (size_t i = 0; i < columns.size(); ++i)
    {
        const auto& column = columns[i];
        const auto card = EditorLayout::columnCard ((int) i);

        g.setColour (column.on ? column.colour.withAlpha (0.42f) : RVEQPalette::outline.withAlpha (0.2f));
        RowFill::drawRoundedRectangle (g, card, 3.0f, 1.0f, toWindow);

        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (toWindow);
        g.setColour (column.on ? column.colour : RVEQPalette::textDim.withAlpha (0.72f));
        drawCaption (g, EditorLayout::columnTitle ((int) i), juce::Justification::centred);

        // The band columns have a colour strip under their switch; the cut columns do not.
        if (i >= 1 && i <= 6)
        {
            g.setColour (column.on ? column.colour.withAlpha (0.95f) : RVEQPalette::outline.withAlpha (0.38f));
            g.fillRoundedRectangle ({ card.getX() + 31.0f, 532.0f, 86.0f, 3.0f }, 1.5f);
        }
    }
}

void RVEQAudioProcessorEditor::drawMeterCaptions (juce::Graphics& g) const
{
    g.setColour (RVEQPalette::textDim);
    for (const auto& caption : EditorLayout::meterCaptions (audioProcessor.getTotalNumInputChannels() == 1))
        drawCaption (g, caption, juce::Justification::centred);
}

void RVEQAudioProcessorEditor::drawCaption (juce::Graphics& g, const EditorLayout::Caption& caption,
                                            juce::Justification justification, juce::Font (*style) (float)) const
{
    auto font = style (EditorLayout::textHeight (caption.height, getHeight()));
    if (caption.kerning != 0.0f)
        font.setExtraKerningFactor (caption.kerning);

    g.setFont (font);
    g.drawText (caption.text, caption.area, justification, true);
}
