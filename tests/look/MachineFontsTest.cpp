// The plug-in's text on a machine whose fonts are not ours. This binary runs with none of the
// machine's fonts at all: JUCE 7 on Linux finds its system fonts in the folders JUCE_FONT_PATH
// names, or else in those of /etc/fonts/fonts.conf (it reads the file itself, not through
// fontconfig), and main points it at an empty folder before the framework starts. Any text in a
// typeface other than the compiled-in one draws nothing here.

#include "editor/EditorTestHelpers.h"
#include "look/Fonts.h"
#include "look/RVEQLookAndFeel.h"
#include "support/JuceEnvironment.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{
const char* const renderFlag = "--render-captions";

constexpr int editorWidth = 800, editorHeight = 380, stripHeight = 60;
const juce::Rectangle<int> tooltipArea { 0, editorHeight, 500, stripHeight };
const juce::Rectangle<int> bubbleArea { 500, editorHeight, 300, stripHeight };

/** Every kind of text the plug-in shows: the editor (its own captions and readouts, and its
    knobs' text boxes, which the framework draws), with a tooltip and a value bubble's text below. */
juce::Image renderCaptions()
{
    TemporaryFolder settings;
    RVEQAudioProcessor processor;
    RVEQAudioProcessorEditor editor (processor, settings.getChildFile ("editor.settings"));
    editor.setSize (editorWidth, editorHeight);
    const auto controls = editor_testing::findControls (editor);
    auto& lookAndFeel = editor.getLookAndFeel();

    return rendering::draw (editorWidth, editorHeight + stripHeight, [&] (juce::Graphics& g) {
        editor.paintEntireComponent (g, false);

        const auto tip = controls.display->getTooltip();
        const auto tipBounds = lookAndFeel.getTooltipBounds (tip, tooltipArea.getTopLeft(), tooltipArea);
        {
            const juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (tipBounds.getPosition());
            lookAndFeel.drawTooltip (g, tip, tipBounds.getWidth(), tipBounds.getHeight());
        }

        // What a value bubble draws its text with.
        g.setColour (juce::Colours::white);
        g.setFont (lookAndFeel.getSliderPopupFont (*controls.lowCut));
        g.drawText ("12.3 kHz", bubbleArea, juce::Justification::centred, false);
    });
}

juce::Image renderedByChildWithMachineFonts (const juce::File& png)
{
    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    if (! child.start (juce::StringArray { self.getFullPathName(), renderFlag, png.getFullPathName() }))
        return {};

    const auto output = child.readAllProcessOutput();
    if (child.getExitCode() != 0)
    {
        ADD_FAILURE() << "the render under the machine's fonts failed: " << output;
        return {};
    }

    return juce::ImageFileFormat::loadFrom (png);
}

TEST (MachineFonts, EveryFontIsTheCompiledInTypeface)
{
    TemporaryFolder settings;
    RVEQAudioProcessor processor;
    RVEQAudioProcessorEditor editor (processor, settings.getChildFile ("editor.settings"));
    const auto controls = editor_testing::findControls (editor);
    auto& lookAndFeel = editor.getLookAndFeel();
    auto* knobTextBox = editor_testing::textBoxOf (*controls.inputGain);
    ASSERT_NE (knobTextBox, nullptr);

    EXPECT_EQ (Fonts::typeface (false)->getName(), juce::String ("DejaVu Sans"));
    EXPECT_EQ (Fonts::typeface (true)->getName(), juce::String ("DejaVu Sans"));
    EXPECT_EQ (Fonts::typeface (true)->getStyle(), juce::String ("Bold"));

    struct Case
    {
        const char* what;
        juce::Font font;
        bool bold;
    };

    const Case cases[] = {
        { "Fonts::plain", Fonts::plain (11.0f), false },
        { "Fonts::bold", Fonts::bold (14.0f), true },
        { "a knob's text box", lookAndFeel.getLabelFont (*knobTextBox), false },
        { "a value bubble", lookAndFeel.getSliderPopupFont (*controls.lowCut), true },
        { "the typeface for a default font",
          Fonts::withTypeface (lookAndFeel.getTypefaceForFont (juce::Font (12.0f)), 12.0f), false },
        { "the typeface for a bold font",
          Fonts::withTypeface (lookAndFeel.getTypefaceForFont (juce::Font (12.0f, juce::Font::bold)), 12.0f), true },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.font.getTypefacePtr(), Fonts::typeface (c.bold)) << c.what;
        EXPECT_EQ (c.font.isBold(), c.bold) << c.what;
    }
}

TEST (MachineFonts, TextLooksAsItDoesUnderTheMachinesOwnFonts)
{
    // The probes below mean something only if text in the framework's default font draws nothing.
    const auto defaultText = rendering::draw (120, 30, [] (juce::Graphics& g) {
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (14.0f, juce::Font::bold));
        g.drawText ("EQ 12.3 kHz", 0, 0, 120, 30, juce::Justification::centred, false);
    });
    ASSERT_EQ (rendering::inkPixels (defaultText, defaultText.getBounds(), 20), 0)
        << "this process sees some of the machine's fonts";

    const auto here = renderCaptions();

    // Where a font of the machine's would have drawn: the title, a switch, a knob's text box, a
    // frequency on the display, the tooltip and the bubble. Nothing else there is this bright.
    struct Probe
    {
        const char* what;
        juce::Rectangle<int> area;
    };

    const Probe probes[] = {
        { "the title", { 10, 8, 60, 22 } },
        { "the bypass switch", { 735, 10, 50, 16 } },
        { "the input knob's text box", { 20, 112, 52, 18 } },
        { "the display's \"100\"", { 225, 165, 30, 12 } },
        { "the tooltip", tooltipArea },
        { "the value bubble", bubbleArea },
    };

    for (const auto& p : probes)
        EXPECT_GT (rendering::inkPixels (here, p.area, 80), 10) << p.what;

    // The same pixels as a process that has the machine's fonts: a font of the machine's
    // anywhere would draw there and not here.
    TemporaryFolder folder;
    const auto there = renderedByChildWithMachineFonts (folder.getChildFile ("captions.png"));
    ASSERT_TRUE (there.isValid()) << "no image from the child";
    ASSERT_EQ (there.getBounds(), here.getBounds());

    auto differing = 0;
    juce::Point<int> first;
    for (auto y = 0; y < here.getHeight(); ++y)
        for (auto x = 0; x < here.getWidth(); ++x)
            if (here.getPixelAt (x, y) != there.getPixelAt (x, y) && differing++ == 0)
                first = { x, y };

    EXPECT_EQ (differing, 0) << "first at " << first.toString();
}
} // namespace

int main (int argc, char** argv)
{
    // A child that renders with the machine's fonts, for the comparison above.
    if (argc == 3 && std::strcmp (argv[1], renderFlag) == 0)
    {
        unsetenv ("JUCE_FONT_PATH");
        const juce::ScopedJuceInitialiser_GUI initialiser;
        juce::FileOutputStream out { juce::File (juce::CharPointer_UTF8 (argv[2])) };
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (renderCaptions(), out) ? 0 : 1;
    }

    // Before anything of the framework looks for fonts.
    TemporaryFolder noFonts ("rveq-no-fonts");
    setenv ("JUCE_FONT_PATH", noFonts.get().getFullPathName().toRawUTF8(), 1);

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
