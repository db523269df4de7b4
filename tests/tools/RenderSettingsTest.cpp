#include "RenderTestHelpers.h"

#include "Presets.h"
#include "Settings.h"

#include "processor/Parameters.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace render_testing;

namespace
{
/** The plain values a saved XML state holds, by parameter ID. */
std::map<juce::String, double> valuesInState (const juce::File& file)
{
    std::map<juce::String, double> values;
    const auto xml = juce::parseXML (file);

    if (xml != nullptr)
        for (const auto* child : xml->getChildWithTagNameIterator ("PARAM"))
            values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");

    return values;
}

/** A state file in each form the tool reads, holding only these values. */
juce::File writeState (const ScratchFolder& scratch, const juce::String& form, const juce::String& params)
{
    const auto xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RVEQState>" + params + "</RVEQState>";
    const auto parsed = juce::parseXML (xml);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*parsed, blob);

    if (form == "xml")
    {
        scratch.file ("state.xml").replaceWithText (xml);
        return scratch.file ("state.xml");
    }

    juce::MemoryOutputStream out;

    // A host's preset container: its own header and trailer around the blob.
    if (form == "wrapped")
        out << "HOSTPRESET\x01\x02\x03";

    out.write (blob.getData(), blob.getSize());

    if (form == "wrapped")
        out << "trailer";

    scratch.file ("state.bin").replaceWithData (out.getData(), out.getDataSize());
    return scratch.file ("state.bin");
}
} // namespace

TEST (RenderSettings, EveryPresetLoadsCleanlyAndChangesTheSound)
{
    const auto presets = Render::getPresets();
    const auto folder = juce::File (RVEQ_PRESETS_FOLDER);
    EXPECT_EQ ((int) presets.size(), folder.getNumberOfChildFiles (juce::File::findFiles, "*.xml"));

    for (const auto& preset : presets)
    {
        SCOPED_TRACE (preset.name);
        EXPECT_TRUE (folder.getChildFile (preset.name + ".xml").existsAsFile());
        EXPECT_TRUE (preset.description.isNotEmpty());

        RVEQAudioProcessor processor;
        juce::StringArray warnings;
        Render::applyPreset (processor, preset, warnings);
        EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");

        const auto input = makeSignal (2, 8192);
        juce::AudioBuffer<float> output (input);
        processor.prepareToPlay (48000.0, output.getNumSamples());
        juce::MidiBuffer midi;
        processor.processBlock (output, midi);

        // Past the fades, the output differs clearly from the input.
        output.addFrom (0, 0, input, 0, 0, input.getNumSamples(), -1.0f);
        EXPECT_GT (output.getRMSLevel (0, 1024, 7168), 0.01f);
    }

    ASSERT_NE (Render::findPreset (presets, "Telephone"), nullptr); // names are not case-sensitive
    EXPECT_EQ (Render::findPreset (presets, "no-such-preset"), nullptr);
}

TEST (RenderSettings, PresetThenStateThenSetInThatOrder)
{
    // The telephone preset sets mid1Gain 5 and highPass 400; the state file only mid1Gain 2 and lowGain -6.
    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        double mid1Gain, highPass, lowGain;
    };

    const auto stateParams = "<PARAM id=\"mid1Gain\" value=\"2\"/><PARAM id=\"lowGain\" value=\"-6\"/>";

    for (const auto* form : { "xml", "binary", "wrapped" })
    {
        ScratchFolder scratch;
        const auto state = writeState (scratch, form, stateParams).getFullPathName();
        const Case cases[] {
            { "preset", { "--preset", "telephone" }, 5.0, 400.0, -12.0 },
            { "state", { "--state", state }, 2.0, 20.0, -6.0 },
            { "preset, state", { "--preset", "telephone", "--state", state }, 2.0, 400.0, -6.0 },
            { "all three", { "--set", "mid1Gain=-3.5", "--state", state, "--preset", "telephone" }, -3.5, 400.0, -6.0 },
            { "set twice", { "--set", "highPass=100", "--set", "highPass=120" }, 0.0, 120.0, 0.0 },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << form << " state, " << c.name);
            auto arguments = c.arguments;
            arguments.addArray ({ "--save-state", scratch.file ("saved.xml").getFullPathName() });
            const auto run = runInProcess (arguments);
            ASSERT_EQ (run.exitCode, 0) << run.err;

            auto values = valuesInState (scratch.file ("saved.xml"));
            EXPECT_EQ (values["mid1Gain"], c.mid1Gain);
            EXPECT_EQ (values["highPass"], c.highPass);
            EXPECT_EQ (values["lowGain"], c.lowGain);
        }
    }
}

TEST (RenderSettings, SavedStateReproducesTheSameOutput)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav").getFullPathName();
    writeAudioFile (scratch.file ("in.wav"), makeSignal (2, 20000), { ".wav", 2, 44100.0, 16 });

    for (const auto* stateName : { "saved.state", "saved.xml" })
    {
        SCOPED_TRACE (stateName);
        const auto state = scratch.file (stateName).getFullPathName();
        ASSERT_TRUE (scratch.file (stateName).create()); // an empty file, as made for it, is replaced
        const auto first =
            runInProcess ({ in, scratch.file ("first.wav").getFullPathName(), "--preset", "guitar-de-mud", "--set",
                            "highGain=4.5", "--set", "phase=on", "--save-state", state });
        ASSERT_EQ (first.exitCode, 0) << first.err;

        const auto second = runInProcess ({ in, scratch.file ("second.wav").getFullPathName(), "--state", state });
        ASSERT_EQ (second.exitCode, 0) << second.err;

        juce::MemoryBlock a, b;
        scratch.file ("first.wav").loadFileAsData (a);
        scratch.file ("second.wav").loadFileAsData (b);
        EXPECT_GT (a.getSize(), 40000u);
        EXPECT_TRUE (a == b);
    }

    // The binary form is the blob a host saves and restores.
    juce::MemoryBlock blob;
    scratch.file ("saved.state").loadFileAsData (blob);
    RVEQAudioProcessor processor;
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (processor.getParameterTree().getRawParameterValue (ParameterIds::highGain)->load(), 4.5f);
    EXPECT_EQ (processor.getParameterTree().getRawParameterValue (ParameterIds::phase)->load(), 1.0f);
}

TEST (RenderSettings, OutOfRangeValuesAreClampedWithAWarning)
{
    struct Case
    {
        const char* argument;
        const char* id;
        double expected;
        bool warns;
    };

    const Case cases[] {
        { "mid1Gain=30", "mid1Gain", 15.0, true },
        { "highPass=5", "highPass", 20.0, true },
        { "eqOn=2", "eqOn", 1.0, true },
        { "lowPass=1e9", "lowPass", 22000.0, true },
        // In range, though not exactly a float: no warning.
        { "lowMidQ=0.9", "lowMidQ", 0.9, false },
        { "mid2Gain=-14.9", "mid2Gain", -14.9, false },
        { "lowMidQ=0.2", "lowMidQ", 0.2, false },
        { "mid1Q=12", "mid1Q", 12.0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.argument);
        ScratchFolder scratch;
        const auto run =
            runInProcess ({ "--set", c.argument, "--save-state", scratch.file ("s.xml").getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_EQ (run.err.find ("warning: " + std::string (c.argument) + " is outside") != std::string::npos, c.warns)
            << run.err;
        EXPECT_NEAR (valuesInState (scratch.file ("s.xml"))[c.id], c.expected, 1e-6);
    }
}

TEST (RenderSettings, UnknownIdsSuggestCloseMatches)
{
    struct Case
    {
        const char* typed;
        juce::StringArray expected; // all among the suggestions; only these when the case alone differs
    };

    const Case cases[] {
        { "mid1gain", { "mid1Gain" } }, { "HIGHPASS", { "highPass" } },
        { "hihgPass", { "highPass" } }, { "mid2", { "mid2On", "mid2Freq", "mid2Gain", "mid2Q" } },
        { "completelyWrong", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        const auto matches = Render::closeMatches (c.typed);

        for (const auto& expected : c.expected)
            EXPECT_TRUE (matches.contains (expected)) << matches.joinIntoString (", ");

        if (c.expected.size() <= 1 && juce::String (c.typed).equalsIgnoreCase (c.expected[0]))
        {
            EXPECT_EQ (matches.size(), 1) << matches.joinIntoString (", ");
        }

        if (c.expected.isEmpty())
        {
            EXPECT_TRUE (matches.isEmpty()) << matches.joinIntoString (", ");
        }
    }
}

TEST (RenderSettings, TheListsNameEveryPresetAndEveryParameter)
{
    ScratchFolder scratch;
    auto lines = [&] (const char* option) {
        const auto run = runBinary ({ option }, scratch.file ("home"), scratch.get());
        EXPECT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (run.err.empty()) << run.err;
        return juce::StringArray::fromLines (juce::String (run.out).trimEnd());
    };

    // A line per preset file, its name first, then the file's first comment.
    const auto presetLines = lines ("--list-presets");
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (RVEQ_PRESETS_FOLDER), false, "*.xml"))
    {
        const auto file = entry.getFile();
        const auto text = file.loadFileAsString();
        const auto comment = text.fromFirstOccurrenceOf ("<!--", false, false).upToFirstOccurrenceOf ("-->", false, false).trim();
        ASSERT_TRUE (comment.isNotEmpty()) << file.getFileName();
        names.add (file.getFileNameWithoutExtension());

        const auto line = std::find_if (presetLines.begin(), presetLines.end(), [&] (const juce::String& l) {
            return l.upToFirstOccurrenceOf (" ", false, false) == file.getFileNameWithoutExtension();
        });
        ASSERT_NE (line, presetLines.end()) << file.getFileName() << " is not listed";
        EXPECT_EQ (line->fromFirstOccurrenceOf (" ", false, false).trim(), comment);
    }
    EXPECT_EQ (presetLines.size(), names.size());

    // A heading, then a line per control, starting with its ID and naming it; no meter.
    const auto parameterLines = lines ("--list-parameters");
    ASSERT_EQ (parameterLines.size(), ParameterTable::numControls + 1);
    for (int k = 0; k < ParameterTable::numControls; ++k)
    {
        const auto& definition = ParameterTable::entries[(size_t) ParameterTable::controlRows[(size_t) k]];
        const auto& line = parameterLines[k + 1];
        EXPECT_EQ (line.upToFirstOccurrenceOf (" ", false, false), definition.id);
        EXPECT_TRUE (line.contains (definition.name)) << line;
    }

    EXPECT_TRUE (parameterLines.joinIntoString ("\n").contains ("20 Hz")) << "the low cut's default, with its unit";
}

TEST (RenderSettings, UserPresetsAreFoundByNameAndListedAfterTheFactorys)
{
    ScratchFolder scratch;
    const auto home = scratch.file ("home");
    const auto folder = home.getChildFile ("Brimvane/RV-EQ Presets");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("My Vox.xml").replaceWithText ("<RVEQState><PARAM id=\"mid1Gain\" value=\"7\"/></RVEQState>"));
    ASSERT_TRUE (folder.getChildFile ("broken.xml").replaceWithText ("not a preset"));

    const auto list = runBinary ({ "--list-presets" }, home, scratch.get());
    ASSERT_EQ (list.exitCode, 0) << list.err;
    const auto lines = juce::StringArray::fromLines (juce::String (list.out).trimEnd());
    ASSERT_EQ (lines.size(), (int) FactoryPresets::all().size() + 2);
    EXPECT_TRUE (lines[lines.size() - 2].startsWith ("broken ") && lines[lines.size() - 2].contains ("damaged")) << lines[lines.size() - 2];
    EXPECT_TRUE (lines[lines.size() - 1].startsWith ("My Vox ")) << lines[lines.size() - 1];

    const auto state = scratch.file ("state.xml");
    const auto run = runBinary ({ "--preset", "my vox", "--save-state", state.getFullPathName() }, home, scratch.get());
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto xml = juce::parseXML (state);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("id", "mid1Gain")->getDoubleAttribute ("value"), 7.0);

    const auto damaged = runBinary ({ "--preset", "broken", "--save-state", state.getFullPathName() }, home, scratch.get());
    EXPECT_NE (damaged.exitCode, 0);
    EXPECT_TRUE (juce::String (damaged.err).contains ("damaged")) << damaged.err;
    EXPECT_EQ (folder.getChildFile ("broken.xml").loadFileAsString(), "not a preset");
}
