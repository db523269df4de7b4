#pragma once

#include "EditorLayout.h"
#include "Comparison.h"
#include "EditHistory.h"
#include "EditorSizeStore.h"
#include "LevelMeter.h"
#include "PlacementButton.h"
#include "PresetMenu.h"
#include "PresetSession.h"
#include "display/RVEQDisplay.h"
#include "look/Fonts.h"
#include "look/KeptImage.h"
#include "look/RVEQLookAndFeel.h"
#include "look/RVEQPalette.h"
#include "look/RowFill.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

/** The plug-in's window: the response display, four knobs, sixteen value boxes and thirteen
    switches bound to the parameters, the input and output meters, and the panels they sit on.
    One design of 1600 x 760 reference units scales with the window between half and one and a
    half times that size; the size is remembered in the session and in the user's settings file. */
class RVEQAudioProcessorEditor final : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    /** Builds the window at its remembered size and starts the 33 ms tick. The size is kept in
        the session and in sizeSettingsFile: the user's own settings file unless a test or a tool
        gives one of its own. User presets are kept in the folder beside that file. */
    explicit RVEQAudioProcessorEditor (RVEQAudioProcessor& processor,
                                       const juce::File& sizeSettingsFile = EditorSizeStore::defaultSettingsFile());

    /** Ends a drag still open on a knob or value box, then takes the look-and-feel off before
        the controls go. */
    ~RVEQAudioProcessorEditor() override;

    /** A double-click on the background returns the window to 1600 x 760. */
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    /** A click on the background gives the window the keyboard focus, for undo and redo. */
    void mouseDown (const juce::MouseEvent& e) override;

    /** Ctrl+Z undoes the window's last edit; Ctrl+Shift+Z and Ctrl+Y redo it. Every other key
        is left to the host. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** The preset box in the header. */
    PresetMenu& getPresetMenu() noexcept { return presetMenu; }

    /** The window's edits, for undo and redo. */
    EditHistory& getEditHistory() noexcept { return history; }

    /** Places the children for the current size and stores the size. */
    void resized() override;

    /** The tick: moves the meters, shades the value boxes of the bands that are switched in,
        and repaints what it changed: a meter that lights other segments, a value box whose
        shading changed, a card or panel header whose on/off look changed. */
    void timerCallback() override;

    /** What RESET returns to its defaults, in this order: the cut filters, "filtersOn", every
        band, then every section's placement; not "eqOn", the gains, polarity, bypass or the
        global modes. */
    static constexpr std::array<const char*, 35> resetParameterIds {
        ParameterIds::highPass,    ParameterIds::lowPass,     ParameterIds::highPassOn, ParameterIds::lowPassOn,
        ParameterIds::filtersOn,   ParameterIds::lowFreq,     ParameterIds::lowGain,    ParameterIds::lowMidFreq,
        ParameterIds::lowMidGain,  ParameterIds::lowMidQ,     ParameterIds::mid1Freq,   ParameterIds::mid1Gain,
        ParameterIds::mid1Q,       ParameterIds::mid2Freq,    ParameterIds::mid2Gain,   ParameterIds::mid2Q,
        ParameterIds::highMidFreq, ParameterIds::highMidGain, ParameterIds::highMidQ,   ParameterIds::highFreq,
        ParameterIds::highGain,    ParameterIds::lowOn,       ParameterIds::lowMidOn,   ParameterIds::mid1On,
        ParameterIds::mid2On,      ParameterIds::highMidOn,   ParameterIds::highOn,
        ParameterIds::lowCutPlacement, ParameterIds::highCutPlacement, ParameterIds::lowPlacement,
        ParameterIds::lowMidPlacement, ParameterIds::mid1Placement, ParameterIds::mid2Placement,
        ParameterIds::highMidPlacement, ParameterIds::highPlacement
    };

    /** The level a meter shows, dB, channel slot 0 or 1: it rises at once to the processor's
        level and falls 1.2 dB per tick. */
    float getShownInputDb (int slot) const noexcept { return displayInputDb[(size_t) slot]; }
    float getShownOutputDb (int slot) const noexcept { return displayOutputDb[(size_t) slot]; }

private:
    void setupSlider (juce::Slider& slider, const char* parameterId, const juce::String& caption, juce::Colour colour);
    void setupButton (juce::ToggleButton& button, const char* parameterId, const juce::String& text);
    void setPlainValueWithGesture (const char* parameterId, float value);

    /** Touching the slider switches its section and its own switch on, each as its own gesture. */
    void switchOnWhenTouched (juce::Slider& slider, const char* sectionId, const char* ownId);
    void resetFiltersAndBands();

    /** Ends the host's gesture of a knob or value box closed in the middle of a drag. */
    void endOpenSliderDrags();

    /** A section panel: its title, its area in reference units, and whether it shows active. */
    struct Panel
    {
        const char* title;
        juce::Rectangle<float> area;
        bool active;
    };

    /** The four panels, left to right and top to bottom; the column cards lie on the third. */
    std::array<Panel, 4> panels() const;

    /** Panel 0 to 3's translucent body at the window's current size, in window rows. */
    RowFill::Layer panelBodyInWindow (size_t panel) const;

    /** Everything under the children that changes only with the size, the scale or an on/off
        look: background, panels, column cards, header and the meters' captions. */
    void paintLayers (juce::Graphics& g) const;

    /** The on/off looks the layers are drawn in, and whether the meters show one channel. */
    struct Look
    {
        bool eqOn = false, filtersOn = false, lowCutOn = false, highCutOn = false, mono = false;
        std::array<bool, 6> bandOn {};

        bool operator== (const Look& other) const noexcept
        {
            return eqOn == other.eqOn && filtersOn == other.filtersOn && lowCutOn == other.lowCutOn
                && highCutOn == other.highCutOn && mono == other.mono && bandOn == other.bandOn;
        }
    };

    Look currentLook() const;

    /** Marks the parts of the layers that look differently now than in `shown`. */
    void repaintChangedLooks (const Look& shown, const Look& now);

    /** Reference units to window pixels at the current size. */
    juce::AffineTransform windowTransform() const noexcept;

    /** A reference area of the layers, in window pixels with a pixel round it. */
    juce::Rectangle<int> inWindow (juce::Rectangle<float> reference) const;

    void placeMeters();

    /** The layers under the children, over the background's `rows`, one colour per window row. */
    void drawBackground (juce::Graphics& g, const juce::AffineTransform& toWindow,
                         const std::vector<juce::Colour>& rows) const;
    void drawPanels (juce::Graphics& g, const juce::AffineTransform& toWindow,
                     const std::vector<juce::Colour>& rows) const;
    void drawHeader (juce::Graphics& g) const;
    void drawColumnCards (juce::Graphics& g, const juce::AffineTransform& toWindow,
                          const std::vector<juce::Colour>& rows) const;
    void drawMeterCaptions (juce::Graphics& g) const;

    /** A caption in the current colour, in reference units, at least minimumTextHeight high in
        the window; bold unless another style is given. */
    void drawCaption (juce::Graphics& g, const EditorLayout::Caption& caption, juce::Justification justification,
                      juce::Font (*style) (float) = Fonts::bold) const;

    /** The window's layers as one child behind all others, kept as an image at the window's
        size and scale and redrawn only where the editor marks it. */
    class Layers final : public juce::Component
    {
    public:
        explicit Layers (const RVEQAudioProcessorEditor& e)
            : editor (e)
        {
            setOpaque (true);
            setCachedComponentImage (new KeptImage (*this));
            setInterceptsMouseClicks (false, false);
        }

        void paint (juce::Graphics& g) override { editor.paintLayers (g); }

    private:
        const RVEQAudioProcessorEditor& editor;
    };

    RVEQAudioProcessor& audioProcessor; // not "processor", which names the base class's own member
    EditorSizeStore sizeStore;
    RVEQLookAndFeel lookAndFeel;

    Layers layers { *this };

    /** Input left or mono, input right, output left or mono, output right. */
    std::array<LevelMeter, 4> meters { LevelMeter { RVEQPalette::accent }, LevelMeter { RVEQPalette::accent },
                                       LevelMeter { RVEQPalette::accent }, LevelMeter { RVEQPalette::accent } };
    Look shownLook;

    // The display sets a tooltip; without a tooltip window nothing would show it.
    juce::TooltipWindow tooltipWindow { this };

    RVEQDisplay display;
    juce::ToggleButton filtersButton, eqButton, bypassButton, resetButton, polarityButton;
    juce::Slider inputGainSlider, outputGainSlider;
    juce::ToggleButton lowCutButton, highCutButton;
    juce::ToggleButton analogMatchButton;
    juce::ToggleButton undoButton, redoButton;
    juce::ToggleButton slotAButton, slotBButton, copySlotButton;
    EditHistory history { audioProcessor };
    Comparison comparison { audioProcessor };
    PresetSession presetSession;
    PresetMenu presetMenu { presetSession };

    /** The stereo mode, and each section's placement in chain order; shown only in stereo. */
    juce::ToggleButton stereoModeButton;
    std::array<std::unique_ptr<PlacementButton>, EqSnapshot::numSections> placementButtons;
    void showStereoControls();

    /** Lights the slot in use, which a restored session can change. */
    void showActiveSlot();
    juce::Slider lowCutSlider, highCutSlider;
    std::array<juce::ToggleButton, 6> bandButtons;
    std::array<juce::Slider, 6> bandFreqSliders;
    std::array<juce::Slider, 6> bandGainSliders;

    /** Bands 1 to 4 (low mid, mid 1, mid 2, high mid); the shelves have no Q. */
    std::array<juce::Slider, 4> bandQSliders;

    // Declared after the controls, so they let go of them first.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;

    std::array<float, 2> displayInputDb { -100.0f, -100.0f };
    std::array<float, 2> displayOutputDb { -100.0f, -100.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RVEQAudioProcessorEditor)
};
