#include "HostingHelpers.h"

#include "support/ValidationSweep.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

// A validator's sweep (tests/support/ValidationSweep.h) over the built VST3
// and LV2 bundles through the framework's hosting classes, and the editor
// opened, resized and closed in a real window while blocks run.
using namespace hosting;
using namespace validation;

namespace validation
{
extern const VirtualDisplay* display; // started by the binary's main
}

namespace
{
class ValidationSweep : public ::testing::TestWithParam<const char*>
{
protected:
    juce::String formatName { GetParam() };
};

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** What the format's wrapper and the test's host do in a block besides the processor's own work.
    - JUCE 7.0.5's VST3 client wrapper copies each bus's channel mapping, a std::vector, in every
      block (ClientBufferMapperData::setUpInputChannels in juce_VST3Common.h): one allocation and
      one free per block. Its LV2 client resizes its audio buffer to each block keeping the
      content, which reallocates whenever a block is longer than the one before
      (LV2PluginInstance::run in juce_LV2_Client.cpp): one of each for such a block.
    - The framework's hosts size their own buffers in the first block after a prepare.
    - Both wrappers take the processor's callback lock around every block, uncontended.
    - VST3 forbids a block longer than the prepared maximum, and JUCE 7.0.5's client wrapper
      copies the input into scratch buffers of the prepared size without a check, so such a
      block overruns them before the processor sees it. LV2 sets no such limit and gets one.
    The processor itself allocates nothing: tests/processor/ValidationSweepTest.cpp runs the same
    sweep on it with no allowance, oversized blocks included. */
Allowance wrapperAllowance (const juce::String& formatName)
{
    if (formatName == "VST3")
        return { 1, true, true, false };

    return { 1, true, true, true };
}

/** An LV2 host formats values itself, from its own copy of each value; that copy is the host's
    last raw value until the plug-in reports a change. So a control's setting is its value put on
    the control's grid, as the plug-in holds it. */
juce::String lv2Setting (juce::AudioProcessorParameter& parameter)
{
    for (const auto& definition : ParameterTable::entries)
    {
        if (parameter.getName (100) == definition.name && ! parameter.isBoolean())
        {
            const juce::NormalisableRange<float> grid (definition.minimum, definition.maximum, definition.step);
            const auto plain = definition.minimum + parameter.getValue() * (definition.maximum - definition.minimum);
            return juce::String (grid.snapToLegalValue (plain), 4);
        }
    }

    return settingOf (parameter);
}
} // namespace

TEST_P (ValidationSweep, RatesBlockSizesLayoutsAndParameters)
{
    const auto instance = loadBuiltPlugin (formatName);
    ASSERT_NE (instance, nullptr);

    // An LV2 host fixes the ports in the bundle's metadata: stereo only. VST3 negotiates both.
    Sweep sweep (*instance, formatName, wrapperAllowance (formatName), formatName == "VST3",
                 formatName == "LV2" ? lv2Setting : settingOf);
    ASSERT_GE (sweep.parameters().size(), (size_t) ParameterTable::numControls);
    sweep.runAll();
}

TEST_P (ValidationSweep, EditorOpensAndClosesWhileProcessing)
{
    ASSERT_FALSE (validation::display->name().empty()) << validation::display->error();
    const auto instance = loadBuiltPlugin (formatName);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());
    instance->prepareToPlay (48000.0, 256);

    const auto automatable = automatableParameters (*instance);
    std::atomic<bool> running { true }, nonFinite { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        Generator generator { Signal::square, 48000.0, 0 };

        while (running)
        {
            generator.fill (buffer);
            instance->processBlock (buffer, midi);
            if (firstNonFinite (buffer).isNotEmpty())
                nonFinite = true;
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    {
        const AutomationThread automation (automatable);

        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE ("round " + std::to_string (round));
            const auto blocksBefore = blocks.load();

            // What a host does to show the plug-in's window: the editor in a window of its own on the desktop.
            std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            EXPECT_EQ (instance->getActiveEditor(), editor.get());

            juce::Component window;
            window.setOpaque (true);
            window.addAndMakeVisible (*editor);
            window.setSize (std::max (editor->getWidth(), 1), std::max (editor->getHeight(), 1));
            window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            window.setVisible (true);
            pumpMessages (300);

            EXPECT_GT (editor->getWidth(), 0);
            EXPECT_GT (editor->getHeight(), 0);

            // The host resizes the window; the editor may hold to its own limits.
            for (const auto scale : { 1.25, 0.8 })
            {
                editor->setSize ((int) (editor->getWidth() * scale), (int) (editor->getHeight() * scale));
                window.setSize (editor->getWidth(), editor->getHeight());
                pumpMessages (150);
            }

            window.removeChildComponent (editor.get());
            editor.reset();
            window.removeFromDesktop();
            pumpMessages (100);

            EXPECT_EQ (instance->getActiveEditor(), nullptr);
            EXPECT_GT (blocks.load(), blocksBefore) << "blocks stopped while the editor was open";
        }
    }

    running = false;
    audio.join();
    instance->releaseResources();
    EXPECT_FALSE (nonFinite);
}

INSTANTIATE_TEST_SUITE_P (Formats, ValidationSweep, ::testing::Values ("VST3", "LV2"));
