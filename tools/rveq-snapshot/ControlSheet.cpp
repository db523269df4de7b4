/*
 * Builds a fixed gallery of knobs, value bars and switches, each with a caption, and paints
 * section headings and those captions behind them. The constructor turns three tables into
 * children: knobs and value boxes become sliders through addSlider, which also records their
 * captions, and switches become SwitchCells, whose captions are recorded directly. The member
 * look-and-feel is set on the sheet, so the children draw with it, and it is cleared in the
 * destructor. paint draws only the background and text; the children draw themselves over it.
 */
#include "ControlSheet.h"

#include "look/Fonts.h"
#include "look/RVEQPalette.h"

namespace Snapshot
{
/** A switch drawn with given hover and press flags, which a real button only has under a mouse. */
class SwitchCell final : public juce::Component
{
public:
    // The ToggleButton is never added as a child or shown; it only carries text, toggle state and
    // size for drawToggleButton, while the two flags replace the mouse state.
    SwitchCell (const juce::String& text, bool on, bool highlighted, bool down)
        : button (text),
          isHighlighted (highlighted),
          isDown (down)
    {
        button.setToggleState (on, juce::dontSendNotification);
    }

    // The hidden button takes the cell's size, so the drawing fills the whole cell.
    void resized() override { button.setSize (getWidth(), getHeight()); }

    void paint (juce::Graphics& g) override { getLookAndFeel().drawToggleButton (g, button, isHighlighted, isDown); }

private:
    juce::ToggleButton button;
    bool isHighlighted, isDown;
};

ControlSheet::ControlSheet()
{
    setLookAndFeel (&lookAndFeel);
    setSize (910, 410);

    // Knobs: the editor's size (with its text box), smaller ones, and one under 18 px.
    struct Knob
    {
        juce::Rectangle<int> bounds;
        double position;
        juce::Colour colour;
        bool textBox;
        const char* caption;
    };

    const Knob knobs[] = {
        { { 20, 40, 104, 112 }, 0.5, RVEQPalette::accent, true, "104 x 112, 0 dB" },
        { { 150, 40, 104, 112 }, 1.0, RVEQPalette::bandColours[5], true, "at the end" },
        { { 280, 40, 104, 112 }, 0.0, RVEQPalette::accent, true, "at the start" },
        { { 410, 40, 62, 62 }, 0.25, RVEQPalette::accent, false, "62 px" },
        { { 500, 40, 36, 36 }, 0.75, RVEQPalette::bandColours[4], false, "36 px" },
        { { 560, 40, 16, 16 }, 0.6, RVEQPalette::bandColours[1], false, "16 px" },
    };

    for (const auto& k : knobs)
    {
        auto& slider = addSlider (k.bounds, k.caption);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // The arc runs from 1.25 pi to 2.75 pi, 1.5 pi or 270 degrees in all; true stops dragging
        // at the ends.
        slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f,
                                    true);
        slider.setTextBoxStyle (k.textBox ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox, false,
                                k.textBox ? 74 : 0, k.textBox ? 20 : 0);
        slider.setRange (-24.0, 24.0, 0.1);
        slider.setTextValueSuffix (" dB");
        // position maps onto -24..24 dB: 0.5 gives 0 dB, 0.25 gives -12 dB and 1.0 gives 24 dB.
        slider.setValue (-24.0 + 48.0 * k.position, juce::dontSendNotification);
        slider.setColour (juce::Slider::rotarySliderFillColourId, k.colour);
        slider.setBounds (k.bounds);
    }

    // Value boxes in each format, active in their band colour and inactive.
    struct Box
    {
        const char* name;
        double value;
        int band;
        bool active;
    };

    const Box boxes[] = {
        { "GAIN", -3.46, 0, true },  { "GAIN", -3.46, 0, false }, { "FREQ", 250.0, 1, true },
        { "FREQ", 999.6, 1, false }, { "FREQ", 1500.0, 2, true }, { "FREQ", 12345.0, 5, true },
        { "Q", 0.9, 3, true },       { "Q", 10.0, 4, false },
    };

    for (int i = 0; i < (int) std::size (boxes); ++i)
    {
        const auto& b = boxes[i];
        // Four boxes to a row, 150 px apart, with rows 60 px apart: box 5 lands at x 170, y 250.
        const juce::Rectangle<int> bounds (20 + (i % 4) * 150, 190 + (i / 4) * 60, 132, 34);
        auto& slider = addSlider (bounds, juce::String (b.name) + (b.active ? ", active" : ", inactive"));
        slider.setName (b.name);
        slider.setSliderStyle (juce::Slider::LinearBar);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // The range holds every value in the table, up to 12345, without clamping, and no interval
        // is set, so a value like -3.46 is kept as given.
        slider.setRange (-30000.0, 30000.0);
        slider.setValue (b.value, juce::dontSendNotification);
        slider.setColour (juce::Slider::rotarySliderFillColourId, RVEQPalette::bandColours[(size_t) b.band]);
        // Only active boxes carry the bandActive property; inactive ones leave it unset.
        if (b.active)
            slider.getProperties().set ("bandActive", true);
        slider.setBounds (bounds);
    }

    // Switches: indicators and captions, on and off, hovered and pressed.
    struct Switch
    {
        const char* text;
        bool on, highlighted, down;
        int width, height;
        const char* caption;
    };

    const Switch switches[] = {
        { "IN", false, false, false, 56, 24, "off" },
        { "IN", true, false, false, 56, 24, "on" },
        { "IN", false, true, false, 56, 24, "off, hovered" },
        { "IN", false, false, true, 56, 24, "off, pressed" },
        { "IN", true, false, true, 56, 24, "on, pressed" },
        { "IN", true, true, false, 56, 24, "on, hovered" },
        { "FILTERS IN", true, false, false, 104, 30, "on" },
        { "EQ IN", false, false, false, 82, 30, "off" },
        { "BYPASS", false, true, false, 110, 30, "off, hovered" },
        { "POLARITY", true, false, true, 104, 34, "on, pressed" },
    };

    // Switches sit in one row at y 340, each starting 14 px after the previous one ends: the first
    // at x 20, the second at x 90.
    auto x = 20;
    for (const auto& s : switches)
    {
        const juce::Rectangle<int> bounds (x, 340, s.width, s.height);
        auto* cell = cells.add (new SwitchCell (s.text, s.on, s.highlighted, s.down));
        addAndMakeVisible (cell);
        cell->setBounds (bounds);
        captions.push_back ({ bounds, s.caption });
        x += s.width + 14;
    }
}

ControlSheet::~ControlSheet()
{
    // Clears the look-and-feel before the lookAndFeel member is destroyed, so the sheet and its
    // children are not left pointing at it.
    setLookAndFeel (nullptr);
}

void ControlSheet::paint (juce::Graphics& g)
{
    g.fillAll (RVEQPalette::panel);
    g.setColour (RVEQPalette::textDim);
    g.setFont (Fonts::bold (11.0f));
    g.drawText ("KNOBS", 20, 12, 300, 16, juce::Justification::centredLeft);
    g.drawText ("VALUE BOXES", 20, 164, 300, 16, juce::Justification::centredLeft);
    g.drawText ("SWITCHES", 20, 314, 300, 16, juce::Justification::centredLeft);

    g.setFont (Fonts::plain (9.0f));
    // Each caption is centred 2 px below its control, in a 12 px strip that reaches 10 px past the
    // control on each side.
    for (const auto& [bounds, text] : captions)
        g.drawText (text, bounds.getX() - 10, bounds.getBottom() + 2, bounds.getWidth() + 20, 12,
                    juce::Justification::centred);
}

juce::Slider& ControlSheet::addSlider (juce::Rectangle<int> bounds, const juce::String& caption)
{
    // The sliders array owns the slider; callers set its style, value and bounds through the
    // returned reference.
    auto* slider = sliders.add (new juce::Slider());
    addAndMakeVisible (slider);
    captions.push_back ({ bounds, caption });
    return *slider;
}
} // namespace Snapshot
