// The factory presets as hosts find them beside the plug-in: the LV2 preset bundle, listed by
// name in the host's world, and the .vstpreset files a VST3 host reads; each, chosen in the host,
// sounds as rveq-render --preset renders it.

#include "HostingHelpers.h"
#include "support/TemporaryFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <map>

extern char** environ;

using namespace hosting;

namespace
{
/** A preset as its file in presets/ says it: its name, the label hosts show, what it sets. */
struct PresetFile
{
    juce::String name, label;
    std::map<juce::String, float> values;
};

std::vector<PresetFile> presetFiles()
{
    std::vector<PresetFile> presets;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (RVEQ_PRESETS_FOLDER), false, "*.xml"))
    {
        const auto text = entry.getFile().loadFileAsString();
        PresetFile preset { entry.getFile().getFileNameWithoutExtension(),
                            text.fromFirstOccurrenceOf ("<!--", false, false).upToFirstOccurrenceOf (":", false, false).trim(),
                            {} };

        if (const auto xml = juce::parseXML (text))
            for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                preset.values[param->getStringAttribute ("id")] = (float) param->getDoubleAttribute ("value");

        presets.push_back (preset);
    }

    std::sort (presets.begin(), presets.end(), [] (const auto& a, const auto& b) { return a.name < b.name; });
    return presets;
}

juce::File vstPresetFile (const PresetFile& preset)
{
    return built_plugin::vst3PresetsFolder().getChildFile (juce::File::createLegalFileName (preset.label) + ".vstpreset");
}

/** Chooses the preset the way each host does: LV2 lists presets as programs, a VST3 host reads the file. */
bool choose (juce::AudioPluginInstance& instance, const juce::String& formatName, const PresetFile& preset)
{
    if (formatName == "VST3")
    {
        struct PresetLoader final : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (bytes); }

            juce::MemoryBlock bytes;
            bool loaded = false;
        } loader;

        if (! vstPresetFile (preset).loadFileAsData (loader.bytes))
            return false;

        instance.getExtensions (loader);
        return loader.loaded;
    }

    for (int program = 0; program < instance.getNumPrograms(); ++program)
    {
        if (instance.getProgramName (program) == preset.label)
        {
            instance.setCurrentProgram (program);
            return true;
        }
    }

    return false;
}

/** rveq-render's output for a preset, run as a user runs it, or an empty buffer. */
juce::AudioBuffer<float> renderedByTheTool (const juce::File& in, const juce::File& home, const PresetFile& preset)
{
    const auto out = home.getChildFile ("out-" + preset.name + ".wav");
    const auto program = built_plugin::fromEnvironmentOr ("RVEQ_TEST_RENDER", RVEQ_RENDER_PATH).getFullPathName().toStdString();
    std::vector<std::string> args { program, in.getFullPathName().toStdString(), out.getFullPathName().toStdString(),
                                    "--preset", preset.name.toStdString(), "--quiet" };
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back (arg.data());
    argv.push_back (nullptr);

    std::vector<std::string> environment { "HOME=" + home.getFullPathName().toStdString() };
    for (auto** variable = environ; *variable != nullptr; ++variable)
        if (std::string (*variable).rfind ("HOME=", 0) != 0)
            environment.emplace_back (*variable);
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back (variable.data());
    envp.push_back (nullptr);

    pid_t child = 0;
    int status = 0;
    if (posix_spawn (&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0
        || waitpid (child, &status, 0) != child || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return {};

    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (out.createInputStream().release(), true));
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

class HostPresets : public EachFormat
{
};
} // namespace

TEST_P (HostPresets, EachPresetIsFoundByNameAndSetsItsValues)
{
    const auto presets = presetFiles();
    ASSERT_GE (presets.size(), 12u);

    for (const auto& preset : presets)
    {
        SCOPED_TRACE (preset.name);
        const auto instance = loadBuiltPlugin (formatName);
        ASSERT_NE (instance, nullptr);
        ASSERT_FALSE (preset.label.isEmpty());
        ASSERT_TRUE (choose (*instance, formatName, preset)) << "the host does not find \"" << preset.label << "\"";

        // The host holds every control at the preset's value, or the default where it names none.
        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        juce::MidiBuffer midi;
        instance->prepareToPlay (48000.0, 512);
        instance->processBlock (block, midi); // an LV2 plug-in tells its host with the audio

        const auto hosted = hostedParametersById (*instance);
        for (const int i : ParameterTable::controlRows)
        {
            const auto& definition = ParameterTable::entries[(size_t) i];
            const auto named = preset.values.find (definition.id);
            const auto plain = named != preset.values.end() ? named->second : definition.defaultValue;
            EXPECT_NEAR (hosted.at (hostedIdFor (formatName, definition.id))->getValue(),
                         hostNormalised (formatName, definition, plain), 1e-5f)
                << definition.id;
        }
    }
}

TEST_P (HostPresets, EachPresetSoundsAsTheRenderToolRendersIt)
{
    const TemporaryFolder home ("rveq-presets-home");
    const auto in = home.getChildFile ("in.wav");
    juce::AudioBuffer<float> input (2, 48000);
    juce::Random random (29);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (c, i, 0.4f * (random.nextFloat() - 0.5f) + 0.2f * (float) std::sin (0.01 * i * (c + 1)));
    {
        juce::WavAudioFormat wav;
        const std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (in), 48000.0, 2, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (input, 0, input.getNumSamples());
    }

    for (const auto& preset : presetFiles())
    {
        SCOPED_TRACE (preset.name);
        const auto expected = renderedByTheTool (in, home.get(), preset);
        ASSERT_EQ (expected.getNumSamples(), input.getNumSamples()) << "rveq-render did not render it";

        // Chosen before the first block, as a session's preset is, so nothing glides.
        const auto instance = loadBuiltPlugin (formatName);
        ASSERT_NE (instance, nullptr);
        ASSERT_TRUE (choose (*instance, formatName, preset));
        instance->prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> output (input);
        juce::MidiBuffer midi;
        for (int start = 0; start < output.getNumSamples(); start += 512)
        {
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start,
                                            std::min (512, output.getNumSamples() - start));
            instance->processBlock (block, midi);
        }

        auto differing = 0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < output.getNumSamples(); ++i)
                differing += output.getSample (c, i) != expected.getSample (c, i) ? 1 : 0;

        EXPECT_EQ (differing, 0) << "samples that differ from rveq-render --preset " << preset.name;
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostPresets, ::testing::Values ("VST3", "LV2"));
