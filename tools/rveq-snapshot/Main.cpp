// rveq-snapshot: renders the whole editor, the display alone and a sheet of the
// look-and-feel's controls into PNG files without a screen, after feeding a test signal
// through the processor.
//
//   rveq-snapshot [--out DIR] [--width W] [--height H] [--scale S] [--rate HZ]
//                 [--signal pink|silence|sine[:HZ]] [--level DBFS] [--ticks N]
//                 [--set ID=VALUE ...] [--only editor|display|controls] [--area X,Y,W,H]
//                 [--editor-size WxH ...] [--channels mono|stereo|both]
//
// Parameter values are plain (unnormalised), snapped to the parameter's range. --area
// renders only that part of each component (in its own pixels), for a closer look with --scale.
// The editor is drawn at 800 x 380, 1600 x 760 and 2400 x 1140 unless --editor-size is given,
// for a mono and a stereo instance; its files are named editor-WxH-mono.png and so on.
//
// The editor keeps its window size in a settings file; the tool gives it one in a temporary
// folder of its own, so that the user's file is never read or written.

#include "display/RVEQDisplay.h"
#include "editor/RVEQAudioProcessorEditor.h"
#include "look/Fonts.h"
#include "look/RVEQLookAndFeel.h"
#include "look/RVEQPalette.h"
#include "processor/PluginProcessor.h"
#include "support/TemporaryFolder.h"

#include <cstdlib>
#include <iostream>
#include <map>

namespace
{
struct Options
{
    juce::File outDirectory = juce::File::getCurrentWorkingDirectory();
    int width = 1224;
    int height = 242;
    float scale = 1.0f;
    double rate = 48000.0;
    juce::String signal = "pink";
    float levelDb = -12.0f;
    int ticks = 60;
    std::vector<std::pair<juce::String, float>> settings;
    juce::String only;
    juce::Rectangle<int> area;
    std::vector<std::pair<int, int>> editorSizes;
    juce::String channels = "both";
};

void printUsage()
{
    std::cerr << "usage: rveq-snapshot [--out DIR] [--width W] [--height H] [--scale S] [--rate HZ]\n"
                 "                     [--signal pink|silence|sine[:HZ]] [--level DBFS] [--ticks N]\n"
                 "                     [--set ID=VALUE ...] [--only editor|display|controls] [--area X,Y,W,H]\n"
                 "                     [--editor-size WxH ...] [--channels mono|stereo|both]\n";
}

std::optional<Options> parse (const juce::StringArray& args)
{
    Options options;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& name = args[i];
        if (name == "--help" || i + 1 >= args.size())
            return {};

        const auto value = args[++i];

        if (name == "--out")
            options.outDirectory = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (name == "--width")
            options.width = value.getIntValue();
        else if (name == "--height")
            options.height = value.getIntValue();
        else if (name == "--scale")
            options.scale = value.getFloatValue();
        else if (name == "--rate")
            options.rate = value.getDoubleValue();
        else if (name == "--signal")
            options.signal = value;
        else if (name == "--level")
            options.levelDb = value.getFloatValue();
        else if (name == "--ticks")
            options.ticks = value.getIntValue();
        else if (name == "--only")
            options.only = value;
        else if (name == "--area")
        {
            const auto numbers = juce::StringArray::fromTokens (value, ",", "");
            if (numbers.size() != 4)
                return {};
            options.area = { numbers[0].getIntValue(), numbers[1].getIntValue(), numbers[2].getIntValue(),
                             numbers[3].getIntValue() };
        }
        else if (name == "--editor-size")
        {
            const auto numbers = juce::StringArray::fromTokens (value, "x", "");
            if (numbers.size() != 2 || numbers[0].getIntValue() <= 0 || numbers[1].getIntValue() <= 0)
                return {};
            options.editorSizes.emplace_back (numbers[0].getIntValue(), numbers[1].getIntValue());
        }
        else if (name == "--channels")
            options.channels = value;
        else if (name == "--set" && value.containsChar ('='))
            options.settings.emplace_back (value.upToFirstOccurrenceOf ("=", false, false),
                                           value.fromFirstOccurrenceOf ("=", false, false).getFloatValue());
        else
            return {};
    }

    if (options.width <= 0 || options.height <= 0 || options.scale <= 0.0f || options.rate <= 0.0 || options.ticks < 0)
        return {};

    if (options.editorSizes.empty())
        options.editorSizes = { { 800, 380 }, { 1600, 760 }, { 2400, 1140 } };

    return options;
}

/** The test signals, the same on both channels. Pink noise is white noise through a
    fixed set of one-pole filters (about -3 dB per octave), from a fixed seed. */
class Signal
{
public:
    /** The second channel can be set lower, so that a stereo pair of meters shows two levels. */
    Signal (const juce::String& kind, float levelDb, double sampleRate, float secondChannelDb = 0.0f)
        : gain (juce::Decibels::decibelsToGain (levelDb)),
          secondChannelGain (juce::Decibels::decibelsToGain (secondChannelDb)),
          rate (sampleRate)
    {
        if (kind.startsWith ("sine"))
        {
            type = Type::sine;
            frequency = kind.contains (":") ? kind.fromFirstOccurrenceOf (":", false, false).getDoubleValue() : 1000.0;
        }
        else if (kind == "silence")
            type = Type::silence;
    }

    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto value = next() * gain;
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, c == 0 ? value : value * secondChannelGain);
        }
    }

private:
    enum class Type
    {
        pink,
        sine,
        silence
    };

    float next()
    {
        if (type == Type::silence)
            return 0.0f;

        if (type == Type::sine)
        {
            const auto value = (float) std::sin (phase);
            phase = std::fmod (phase + juce::MathConstants<double>::twoPi * frequency / rate,
                               juce::MathConstants<double>::twoPi);
            return value;
        }

        const auto white = random.nextFloat() * 2.0f - 1.0f;
        b0 = 0.99886f * b0 + white * 0.0555179f;
        b1 = 0.99332f * b1 + white * 0.0750759f;
        b2 = 0.96900f * b2 + white * 0.1538520f;
        b3 = 0.86650f * b3 + white * 0.3104856f;
        b4 = 0.55000f * b4 + white * 0.5329522f;
        b5 = -0.7616f * b5 - white * 0.0168980f;
        const auto pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362f;
        b6 = white * 0.115926f;
        return pink * 0.2f; // about unit peak
    }

    Type type = Type::pink;
    float gain;
    float secondChannelGain;
    double rate;
    double frequency = 1000.0;
    double phase = 0.0;
    juce::Random random { 20240607 };
    float b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
};

bool writePng (const juce::Image& image, const juce::File& file)
{
    // Written whole beside the old image before it replaces it: a failure leaves the old one.
    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream stream (temporary.getFile());
        juce::PNGImageFormat png;
        // The PNG writer does not look at what each write returns: the stream's status tells.
        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
            return false;

        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

/** The component drawn over the editor's panel colour: the display's own background is
    translucent and is meant to be seen on the panel the editor paints behind it. */
juce::Image snapshot (juce::Component& component, const Options& options)
{
    const auto area =
        options.area.isEmpty() ? component.getLocalBounds() : options.area.getIntersection (component.getLocalBounds());

    // An area beside the component leaves nothing to draw.
    if (area.isEmpty())
        return {};

    const auto drawn = component.createComponentSnapshot (area, true, options.scale);

    juce::Image image (juce::Image::RGB, drawn.getWidth(), drawn.getHeight(), false);
    juce::Graphics g (image);
    g.fillAll (RVEQPalette::panel);
    g.drawImageAt (drawn, 0, 0);
    return image;
}

//==============================================================================
/** A switch drawn with given hover and press flags, which a real button only has under a mouse. */
class SwitchCell final : public juce::Component
{
public:
    SwitchCell (const juce::String& text, bool on, bool highlighted, bool down)
        : button (text),
          isHighlighted (highlighted),
          isDown (down)
    {
        button.setToggleState (on, juce::dontSendNotification);
    }

    void resized() override { button.setSize (getWidth(), getHeight()); }

    void paint (juce::Graphics& g) override { getLookAndFeel().drawToggleButton (g, button, isHighlighted, isDown); }

private:
    juce::ToggleButton button;
    bool isHighlighted, isDown;
};

/** Every control the look-and-feel draws, in the states and sizes the editor uses, with small captions. */
class ControlSheet final : public juce::Component
{
public:
    ControlSheet()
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
            slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f,
                                        true);
            slider.setTextBoxStyle (k.textBox ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox, false,
                                    k.textBox ? 74 : 0, k.textBox ? 20 : 0);
            slider.setRange (-24.0, 24.0, 0.1);
            slider.setTextValueSuffix (" dB");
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
            const juce::Rectangle<int> bounds (20 + (i % 4) * 150, 190 + (i / 4) * 60, 132, 34);
            auto& slider = addSlider (bounds, juce::String (b.name) + (b.active ? ", active" : ", inactive"));
            slider.setName (b.name);
            slider.setSliderStyle (juce::Slider::LinearBar);
            slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            slider.setRange (-30000.0, 30000.0);
            slider.setValue (b.value, juce::dontSendNotification);
            slider.setColour (juce::Slider::rotarySliderFillColourId, RVEQPalette::bandColours[(size_t) b.band]);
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

    ~ControlSheet() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (RVEQPalette::panel);
        g.setColour (RVEQPalette::textDim);
        g.setFont (Fonts::bold (11.0f));
        g.drawText ("KNOBS", 20, 12, 300, 16, juce::Justification::centredLeft);
        g.drawText ("VALUE BOXES", 20, 164, 300, 16, juce::Justification::centredLeft);
        g.drawText ("SWITCHES", 20, 314, 300, 16, juce::Justification::centredLeft);

        g.setFont (Fonts::plain (9.0f));
        for (const auto& [bounds, text] : captions)
            g.drawText (text, bounds.getX() - 10, bounds.getBottom() + 2, bounds.getWidth() + 20, 12,
                        juce::Justification::centred);
    }

private:
    juce::Slider& addSlider (juce::Rectangle<int> bounds, const juce::String& caption)
    {
        auto* slider = sliders.add (new juce::Slider());
        addAndMakeVisible (slider);
        captions.push_back ({ bounds, caption });
        return *slider;
    }

    RVEQLookAndFeel lookAndFeel;
    juce::OwnedArray<juce::Slider> sliders;
    juce::OwnedArray<SwitchCell> cells;
    std::vector<std::pair<juce::Rectangle<int>, juce::String>> captions;
};

//==============================================================================
constexpr int blockSize = 512;

/** Applies the --set values and prepares the processor as a host does, with one or two channels. */
bool prepareProcessor (RVEQAudioProcessor& processor, const Options& options, int numChannels)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);

    for (const auto& [id, value] : options.settings)
    {
        auto* parameter = processor.getParameterTree().getParameter (id);
        if (parameter == nullptr)
        {
            std::cerr << "rveq-snapshot: no parameter \"" << id << "\"\n";
            return false;
        }
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    processor.setRateAndBufferSizeDetails (options.rate, blockSize);
    processor.prepareToPlay (options.rate, blockSize);
    return true;
}

/** The host's audio and the timers, interleaved as they run: a tick's worth of blocks, then
    the ticks, which are called directly because no message loop runs here. */
void runAudioAndTicks (RVEQAudioProcessor& processor, const Options& options, int numChannels,
                       const std::vector<juce::Timer*>& timers)
{
    Signal signal (options.signal, options.levelDb, options.rate, -4.0f);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    const auto samplesPerTick = juce::roundToInt (options.rate * 0.033);

    for (int tick = 0, fed = 0; tick < options.ticks; ++tick)
    {
        for (; fed < (tick + 1) * samplesPerTick; fed += blockSize)
        {
            signal.fill (buffer);
            processor.processBlock (buffer, midi);
        }

        for (auto* timer : timers)
            timer->timerCallback();
    }
}

bool writeImage (const juce::Image& image, const juce::File& file)
{
    if (! image.isValid())
    {
        std::cerr << "rveq-snapshot: --area leaves nothing of the component to draw for " << file.getFileName() << "\n";
        return false;
    }

    if (! writePng (image, file))
    {
        std::cerr << "rveq-snapshot: cannot write " << file.getFullPathName() << "\n";
        return false;
    }

    std::cout << file.getFullPathName() << "\n";
    return true;
}

int renderDisplay (const Options& options)
{
    RVEQAudioProcessor processor;
    if (! prepareProcessor (processor, options, 2))
        return 2;

    RVEQDisplay display (processor);
    display.setSize (options.width, options.height);
    runAudioAndTicks (processor, options, 2, { &display });

    return writeImage (snapshot (display, options), options.outDirectory.getChildFile ("display.png")) ? 0 : 1;
}

int renderEditor (const Options& options, int width, int height, int numChannels, const juce::File& settingsFile)
{
    RVEQAudioProcessor processor;
    if (! prepareProcessor (processor, options, numChannels))
        return 2;

    RVEQAudioProcessorEditor editor (processor, settingsFile);
    editor.setSize (width, height);

    // The display runs its own tick, alongside the editor's.
    std::vector<juce::Timer*> timers { &editor };
    for (auto* child : editor.getChildren())
        if (auto* display = dynamic_cast<RVEQDisplay*> (child))
            timers.push_back (display);

    runAudioAndTicks (processor, options, numChannels, timers);

    const auto name = "editor-" + juce::String (width) + "x" + juce::String (height)
                      + (numChannels == 1 ? "-mono" : "-stereo") + ".png";
    const auto image = snapshot (editor, options);
    return writeImage (image, options.outDirectory.getChildFile (name)) ? 0 : 1;
}

int renderControls (const Options& options)
{
    ControlSheet sheet;
    return writeImage (snapshot (sheet, options), options.outDirectory.getChildFile ("controls.png")) ? 0 : 1;
}

} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    const auto options = parse (args);
    if (! options.has_value()
        || (options->only.isNotEmpty() && options->only != "editor" && options->only != "display"
            && options->only != "controls")
        || ! (options->channels == "mono" || options->channels == "stereo" || options->channels == "both")
        || ! (options->signal == "pink" || options->signal == "silence" || options->signal.startsWith ("sine")))
    {
        printUsage();
        return 2;
    }

    const TemporaryFolder settingsFolder ("rveq-snapshot");
    if (settingsFolder.get() == juce::File())
    {
        std::cerr << "rveq-snapshot: cannot make a temporary folder\n";
        return 1;
    }

    const juce::ScopedJuceInitialiser_GUI juce;

    if (! options->outDirectory.createDirectory())
    {
        std::cerr << "rveq-snapshot: cannot create " << options->outDirectory.getFullPathName() << "\n";
        return 1;
    }

    const auto wanted = [&] (const char* kind) { return options->only.isEmpty() || options->only == kind; };

    if (wanted ("editor"))
        for (const auto& [width, height] : options->editorSizes)
            for (const auto channels : { 1, 2 })
                if ((channels == 1 ? options->channels != "stereo" : options->channels != "mono"))
                    if (const auto result = renderEditor (*options, width, height, channels,
                                                          settingsFolder.getChildFile ("RV-EQ.settings"));
                        result != 0)
                        return result;

    if (wanted ("display"))
        if (const auto result = renderDisplay (*options); result != 0)
            return result;

    if (wanted ("controls"))
        return renderControls (*options);

    return 0;
}
