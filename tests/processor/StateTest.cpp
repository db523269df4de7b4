#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

using namespace testing_helpers;

namespace
{
juce::String document (const juce::String& body, const juce::String& rootTag = "RVEQState")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + rootTag + ">" + body + "</" + rootTag + ">";
}

juce::String param (const juce::String& id, const juce::String& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

/** A processor with every parameter moved off its default, so that any restore shows. */
void moveEveryParameter (RVEQAudioProcessor& processor, juce::Random& random)
{
    for (const auto& definition : ParameterTable::entries)
        processor.getParameterTree().getParameter (definition.id)->setValueNotifyingHost (random.nextFloat());
}

std::unique_ptr<juce::XmlElement> blobXml (const juce::MemoryBlock& blob)
{
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}
} // namespace

TEST (State, FreshBlobHasTheFrameworkLayoutAndEveryDefault)
{
    RVEQAudioProcessor processor;
    const auto blob = saveState (processor);
    const auto* bytes = static_cast<const char*> (blob.getData());

    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto xml = blobXml (blob);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "RVEQState");
    EXPECT_EQ (xml->getNumAttributes(), 0);
    EXPECT_EQ (xml->getNumChildElements(), (int) ParameterTable::entries.size());

    for (const auto& definition : ParameterTable::entries)
    {
        const auto* child = xml->getChildByAttribute ("id", definition.id);
        ASSERT_NE (child, nullptr) << definition.id;
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), definition.defaultValue) << definition.id;
    }
}

TEST (State, RoundTripRestoresEveryParameter)
{
    juce::Random random (7);
    RVEQAudioProcessor source;
    moveEveryParameter (source, random);

    RVEQAudioProcessor target;
    restoreState (target, saveState (source));
    EXPECT_EQ (allPlainValues (target), allPlainValues (source));

    // And a fresh instance's blob puts everything back to the defaults.
    RVEQAudioProcessor fresh;
    restoreState (target, saveState (fresh));
    EXPECT_EQ (allPlainValues (target), allPlainValues (fresh));
}

TEST (State, UnusableBlobsChangeNothing)
{
    const auto valid = document (param ("mid1Gain", "6"));
    const auto validBlob = makeBlob (valid);

    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
    };

    auto wrongMagic = validBlob;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    // A lead byte that promises more bytes than the text has once sent the
    // framework's parser past the end of the text.
    const auto withStrayByte = document (param ("mid1Gain", "6") + "#");
    auto notUtf8 = makeBlob (withStrayByte);
    static_cast<char*> (notUtf8.getData())[8 + withStrayByte.indexOfChar ('#')] = (char) 0xff;

    // An overlong form of "r", which the framework's strings kept only the first byte of, so
    // that the next save was not UTF-8.
    const auto withOverlongForm = document (param ("mid1Gain", "6") + "<PA##/>");
    auto overlong = makeBlob (withOverlongForm);
    static_cast<char*> (overlong.getData())[8 + withOverlongForm.indexOf ("##")] = (char) 0xc1;
    static_cast<char*> (overlong.getData())[9 + withOverlongForm.indexOf ("##")] = (char) 0xb2;

    // The framework's parser reads each level with a call of its own: this deep, it ran out of stack.
    std::string deepLevels;
    for (int level = 0; level < 100000; ++level)
        deepLevels += "<a>";
    for (int level = 0; level < 100000; ++level)
        deepLevels += "</a>";
    const juce::String deep (deepLevels);

    juce::String nested;
    for (int level = 0; level < 40; ++level)
        nested = "<a>" + nested + "</a>";

    // Compared pair by pair in the framework's list, these took seconds, thousands minutes.
    juce::String manyAttributes = "<RVEQState";
    for (int i = 0; i < 100; ++i)
        manyAttributes << " a" << i << "=\"1\"";
    manyAttributes << ">" << param ("mid1Gain", "6") << "</RVEQState>";

    const Case cases[] = {
        { "empty", {} },
        { "shorter than the header", juce::MemoryBlock (validBlob.getData(), 5) },
        { "header only", juce::MemoryBlock (validBlob.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "zero length field", makeBlob (valid, 0) },
        { "negative length field", makeBlob (valid, -5) },
        { "not XML", makeBlob ("this is not a document") },
        { "document cut short by the data", juce::MemoryBlock (validBlob.getData(), validBlob.getSize() - 20) },
        { "document cut short by the length field", makeBlob (valid, valid.getNumBytesAsUTF8() - 12) },
        { "another plug-in's root", makeBlob (document (param ("mid1Gain", "6"), "OtherState")) },
        { "text that is not UTF-8", notUtf8 },
        { "an overlong UTF-8 form", overlong },
        // Restored, the first value counted while the next save kept the last.
        { "an attribute given twice", makeBlob (document ("<PARAM id=\"mid1Gain\" value=\"6\" value=\"-3\"/>")) },
        // The framework makes a property of "value" from "base64:value" when its text decodes.
        { "an attribute given twice, once in base64",
          makeBlob (document ("<PARAM id=\"mid1Gain\" base64:value=\"0.\" value=\"6\"/>")) },
        // The framework's parser never returned from this one.
        { "an instruction inside the root, then text",
          makeBlob (document (param ("mid1Gain", "6") + "<?note?> text")) },
        { "elements nested far too deep", makeBlob (document (param ("mid1Gain", "6") + deep)) },
        { "elements nested deeper than any state", makeBlob (document (param ("mid1Gain", "6") + nested)) },
        { "more attributes than any state carries", makeBlob (manyAttributes) },
    };

    juce::Random random (3);
    RVEQAudioProcessor processor;
    moveEveryParameter (processor, random);
    const auto before = allPlainValues (processor);

    for (const auto& c : cases)
    {
        restoreState (processor, c.blob);
        EXPECT_EQ (allPlainValues (processor), before) << c.name;
    }
}

TEST (State, LengthFieldBoundsTheTextThatIsRead)
{
    const auto text = document (param ("mid1Gain", "6")) + "\r\n   ";

    struct Case
    {
        const char* name;
        juce::int32 lengthField;
    };

    const Case cases[] = {
        { "length beyond the data", (juce::int32) text.getNumBytesAsUTF8() + 1000 },
        { "length cutting only trailing whitespace", (juce::int32) text.getNumBytesAsUTF8() - 3 },
    };

    for (const auto& c : cases)
    {
        RVEQAudioProcessor processor;
        restoreState (processor, makeBlob (text, c.lengthField));
        EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::mid1Gain), 6.0f) << c.name;
    }
}

TEST (State, PartialAndUnusualDocuments)
{
    juce::Random random (11);
    RVEQAudioProcessor processor;
    moveEveryParameter (processor, random);
    const auto before = allPlainValues (processor);

    // Root tag compared without regard to case; unnamed parameters keep their values;
    // out-of-range values end at the range; a missing value means the default.
    // An instruction and a comment before the root, and a comment inside it, are read past.
    const auto text = document (param ("mid1Gain", "6.5") + param ("highFreq", "90000") + "<!-- by hand -->"
                                    + param ("lowPass", "-3") + "<PARAM id=\"mid2Q\"/>"
                                    + "<PARAM id=\"notAParameter\" value=\"42\" scale=\"7e12345678901\"/>",
                                "rveqstate")
                          .replace ("<rveqstate>", "<?edited by hand?><!-- a note --><rveqstate>");
    restoreState (processor, makeBlob (text));

    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::mid1Gain), 6.5f);
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::highFreq), 22000.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::lowPass), 2000.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::mid2Q), 2.0f);

    const auto after = allPlainValues (processor);
    for (size_t i = 0; i < ParameterTable::entries.size(); ++i)
    {
        const juce::String id (ParameterTable::entries[i].id);
        if (id != "mid1Gain" && id != "highFreq" && id != "lowPass" && id != "mid2Q")
        {
            EXPECT_EQ (after[i], before[i]) << id;
        }
    }

    // The unknown child survives into the next save.
    const auto xml = blobXml (saveState (processor));
    ASSERT_NE (xml, nullptr);
    const auto* unknown = xml->getChildByAttribute ("id", "notAParameter");
    ASSERT_NE (unknown, nullptr);
    EXPECT_EQ (unknown->getIntAttribute ("value"), 42);
    EXPECT_EQ (unknown->getStringAttribute ("scale"), "7e12345678901");
}

TEST (State, ValuesThatAreNotNumbersKeepWhatTheInstanceHas)
{
    // Each kind of parameter: gains, a frequency, a switch, defaults that are not 0. Only the
    // finite number among them is taken.
    RVEQAudioProcessor processor;
    setPlainValue (processor, ParameterIds::outputGain, 9.0f);
    setPlainValue (processor, ParameterIds::mid1Freq, 5000.0f);
    setPlainValue (processor, ParameterIds::eqOn, 1.0f);
    setPlainValue (processor, ParameterIds::mid1Q, 5.0f);
    setPlainValue (processor, ParameterIds::lowPass, 3000.0f);

    restoreState (processor,
                  makeBlob (document (param ("outputGain", "nan") + param ("mid1Freq", "inf") + param ("eqOn", "-nan")
                                      + param ("lowGain", "3") + param ("mid1Q", "1e4294967297")
                                      + param ("lowPass", "abc"))));

    EXPECT_EQ (plainValue (processor, ParameterIds::outputGain), 9.0f);
    EXPECT_EQ (plainValue (processor, ParameterIds::mid1Freq), 5000.0f);
    EXPECT_EQ (plainValue (processor, ParameterIds::eqOn), 1.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::lowGain), 3.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, ParameterIds::mid1Q), 5.0f);
    EXPECT_EQ (plainValue (processor, ParameterIds::lowPass), 3000.0f);
}

TEST (State, EditorSizeTravelsWithTheState)
{
    RVEQAudioProcessor processor;
    EXPECT_EQ (blobXml (saveState (processor))->getNumAttributes(), 0);

    // What the editor does when it is resized.
    processor.getParameterTree().state.setProperty ("editorWidth", 1200, nullptr);
    processor.getParameterTree().state.setProperty ("editorHeight", 570, nullptr);
    const auto sized = saveState (processor);
    const auto xml = blobXml (sized);
    EXPECT_EQ (xml->getStringAttribute ("editorWidth"), "1200");
    EXPECT_EQ (xml->getStringAttribute ("editorHeight"), "570");

    RVEQAudioProcessor other;
    restoreState (other, sized);
    EXPECT_EQ ((int) other.getParameterTree().state.getProperty ("editorWidth"), 1200);

    // A blob without the size leaves the root without it.
    RVEQAudioProcessor fresh;
    restoreState (other, saveState (fresh));
    EXPECT_FALSE (other.getParameterTree().state.hasProperty ("editorWidth"));
    EXPECT_FALSE (other.getParameterTree().state.hasProperty ("editorHeight"));
}

TEST (State, RestoreMarksTheSettingsDirty)
{
    RVEQAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    processSilence (processor);
    ASSERT_FALSE (processor.isSettingsDirty());

    restoreState (processor, makeBlob (document (param ("mid1Q", "5"))));
    EXPECT_TRUE (processor.isSettingsDirty());
}

TEST (State, SaveAndRestoreWhileAudioRuns)
{
    RVEQAudioProcessor processor;
    processor.prepareToPlay (48000.0, 128);

    juce::Random random (5);
    RVEQAudioProcessor a, b;
    moveEveryParameter (a, random);
    moveEveryParameter (b, random);
    const juce::MemoryBlock blobs[] = { saveState (a), saveState (b) };

    std::atomic<bool> running { true };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        while (running)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    });

    std::thread saver ([&] {
        while (running)
            EXPECT_NE (blobXml (saveState (processor)), nullptr);
    });

    for (int i = 0; i < 400; ++i)
        restoreState (processor, blobs[i % 2]);

    running = false;
    audio.join();
    saver.join();

    // The meters are the audio thread's to write, after the last restore too; the controls are
    // the restored state's.
    const auto controls = [] (const std::vector<float>& values) {
        std::vector<float> kept;
        for (const int row : ParameterTable::controlRows)
            kept.push_back (values[(size_t) row]);
        return kept;
    };
    EXPECT_EQ (controls (allPlainValues (processor)), controls (allPlainValues (b)));
}

TEST (State, ARestoreKeepsNoValueFromBeforeAnotherThreadsRestore)
{
    // A state that names no parameter keeps every current value. Restored while another thread
    // restores a full state, it must keep the values that restore leaves, in whichever order the
    // two are installed, and never put back those from before it.
    juce::Random random (9);
    RVEQAudioProcessor earlier, later;
    moveEveryParameter (earlier, random);
    moveEveryParameter (later, random);
    const auto earlierBlob = saveState (earlier);
    const auto laterBlob = saveState (later);
    const auto namesNothing = makeBlob (document (""));
    const auto expected = allPlainValues (later);

    RVEQAudioProcessor processor;
    for (int round = 0; round < 300; ++round)
    {
        restoreState (processor, earlierBlob);

        // The two start together; the empty state waits a little longer each round, so that its
        // reading of the current values meets the other restore at some point of its work.
        std::atomic<bool> go { false };
        std::thread other ([&] {
            while (! go)
                std::this_thread::yield();
            restoreState (processor, laterBlob);
        });

        go = true;
        const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::microseconds (round % 100 * 2);
        while (std::chrono::steady_clock::now() < waitUntil)
            std::this_thread::yield();
        restoreState (processor, namesNothing);
        other.join();

        ASSERT_EQ (allPlainValues (processor), expected) << "round " << round;
    }
}
