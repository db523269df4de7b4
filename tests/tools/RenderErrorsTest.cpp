#include "RenderTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sys/stat.h>

using namespace render_testing;

namespace
{
const juce::String previousContent ("what OUT held before");

struct Folder
{
    ScratchFolder scratch;
    juce::File in = scratch.file ("in.wav");
    juce::File out = scratch.file ("out.wav");
};

/** One way of calling the tool that must fail cleanly. */
struct Case
{
    const char* name;
    std::function<juce::StringArray (Folder&)> prepare; // makes the files, returns the arguments
    const char* message;                                // part of what stderr must say
    int exitCode = 1;
};

juce::StringArray inOut (Folder& f, const juce::StringArray& extra = {})
{
    juce::StringArray arguments { f.in.getFullPathName(), f.out.getFullPathName() };
    arguments.addArray (extra);
    return arguments;
}

void writeStereoInput (Folder& f)
{
    writeAudioFile (f.in, makeSignal (2, 4000), { ".wav", 2, 48000.0, 24 });
}

juce::File blobWithRoot (Folder& f, const char* root)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement (root), blob);
    const auto file = f.scratch.file ("state.bin");
    file.replaceWithData (blob.getData(), blob.getSize());
    return file;
}

const Case cases[] {
    { "missing input", [] (Folder& f) { return inOut (f); }, "does not exist" },
    { "input is not audio",
      [] (Folder& f) {
          f.in.replaceWithText ("RIFF but not really a wave file");
          return inOut (f);
      },
      "is not a WAV, AIFF or FLAC file" },
    { "input is a folder",
      [] (Folder& f) {
          f.in.createDirectory();
          return inOut (f);
      },
      "is a folder" },
    { "input cut off",
      [] (Folder& f) {
          writeStereoInput (f);
          juce::MemoryBlock whole;
          f.in.loadFileAsData (whole);
          f.in.replaceWithData (whole.getData(), whole.getSize() / 3);
          return inOut (f);
      },
      "holds less audio than its header says" },
    { "AIFF input cut off",
      [] (Folder& f) {
          f.in = f.scratch.file ("in.aiff");
          writeAudioFile (f.in, makeSignal (2, 4000), { ".aiff", 2, 48000.0, 24 });
          juce::MemoryBlock whole;
          f.in.loadFileAsData (whole);
          f.in.replaceWithData (whole.getData(), whole.getSize() / 2);
          return inOut (f);
      },
      "holds less audio than its header says" },
    { "input short of a few samples",
      [] (Folder& f) {
          // Less than the header's own size is missing: the samples' start has to be found.
          writeStereoInput (f);
          juce::MemoryBlock whole;
          f.in.loadFileAsData (whole);
          f.in.replaceWithData (whole.getData(), whole.getSize() - 30);
          return inOut (f);
      },
      "holds less audio than its header says" },
    { "input never finished",
      [] (Folder& f) {
          // A recorder that stopped before writing its sizes leaves the data size at its largest.
          writeStereoInput (f);
          juce::MemoryBlock whole;
          f.in.loadFileAsData (whole);
          auto* bytes = static_cast<char*> (whole.getData());
          for (size_t i = 12; i + 8 <= whole.getSize(); ++i)
              if (std::memcmp (bytes + i, "data", 4) == 0)
              {
                  std::memset (bytes + i + 4, 0xff, 4);
                  break;
              }
          f.in.replaceWithData (whole.getData(), whole.getSize());
          return inOut (f);
      },
      "holds less audio than its header says" },
    { "three channels",
      [] (Folder& f) {
          writeAudioFile (f.in, makeSignal (3, 1000), { ".wav", 3, 48000.0, 16 });
          return inOut (f);
      },
      "has 3 channels; RV-EQ takes mono or stereo files" },
    { "unknown parameter",
      [] (Folder& f) {
          writeStereoInput (f);
          return inOut (f, { "--set", "mid1gain=3" });
      },
      "unknown parameter \"mid1gain\"; did you mean mid1Gain?" },
    { "value not a number",
      [] (Folder& f) {
          writeStereoInput (f);
          return inOut (f, { "--set", "mid1Gain=3dB" });
      },
      "\"3dB\" is not a number" },
    { "meter is not a setting",
      [] (Folder& f) {
          writeStereoInput (f);
          return inOut (f, { "--set", "outputMeter=1" });
      },
      "is a meter" },
    { "missing state file",
      [] (Folder& f) {
          writeStereoInput (f);
          return inOut (f, { "--state", f.scratch.file ("nothing.state").getFullPathName() });
      },
      "does not exist" },
    { "state file of garbage",
      [] (Folder& f) {
          writeStereoInput (f);
          f.scratch.file ("junk.state").replaceWithText ("\x01\x02 not a state <at all");
          return inOut (f, { "--state", f.scratch.file ("junk.state").getFullPathName() });
      },
      "holds neither RV-EQ's saved state nor its XML" },
    { "state file the framework's parser would never finish",
      [] (Folder& f) {
          writeStereoInput (f);
          f.scratch.file ("stuck.xml").replaceWithText ("<RVEQState><?note?> text</RVEQState>");
          return inOut (f, { "--state", f.scratch.file ("stuck.xml").getFullPathName() });
      },
      "holds neither RV-EQ's saved state nor its XML" },
    { "state of another plug-in, XML",
      [] (Folder& f) {
          writeStereoInput (f);
          f.scratch.file ("other.xml")
              .replaceWithText ("<?xml version=\"1.0\"?><OtherState><PARAM id=\"x\"/></OtherState>");
          return inOut (f, { "--state", f.scratch.file ("other.xml").getFullPathName() });
      },
      "holds the state of something else (<OtherState>)" },
    { "state of another plug-in, binary",
      [] (Folder& f) {
          writeStereoInput (f);
          return inOut (f, { "--state", blobWithRoot (f, "OtherState").getFullPathName() });
      },
      "holds the state of something else" },
    { "unknown preset",
      [] (Folder& f) {
          writeStereoInput (f);
          return inOut (f, { "--preset", "radio" });
      },
      "unknown preset \"radio\"; the presets are: " },
    { "out is in",
      [] (Folder& f) {
          writeStereoInput (f);
          return juce::StringArray { f.in.getFullPathName(), f.in.getFullPathName() };
      },
      "OUT is the same file as IN" },
    { "out is in by another path",
      [] (Folder& f) {
          writeStereoInput (f);
          f.scratch.file ("sub").createDirectory();
          f.in.createSymbolicLink (f.scratch.file ("link.wav"), true);
          return juce::StringArray { f.in.getFullPathName(), f.scratch.get().getFullPathName() + "/sub/../link.wav" };
      },
      "OUT is the same file as IN" },
    { "out is a folder",
      [] (Folder& f) {
          writeStereoInput (f);
          f.out = f.scratch.file ("folder.wav");
          f.out.createDirectory();
          return inOut (f);
      },
      "is a folder" },
    { "out is read-only",
      [] (Folder& f) {
          writeStereoInput (f);
          f.out.replaceWithText (previousContent);
          chmod (f.out.getFullPathName().toRawUTF8(), 0444);
          return inOut (f);
      },
      "exists and cannot be replaced (it is read-only)" },
    { "out's folder is missing",
      [] (Folder& f) {
          writeStereoInput (f);
          f.out = f.scratch.file ("missing/out.wav");
          return inOut (f);
      },
      "does not exist" },
    { "out has an unknown extension",
      [] (Folder& f) {
          writeStereoInput (f);
          f.out = f.scratch.file ("out.mp3");
          return inOut (f);
      },
      "cannot tell the output format" },
    { "format cannot hold the depth",
      [] (Folder& f) {
          writeStereoInput (f);
          f.out = f.scratch.file ("out.flac");
          return inOut (f, { "--bits", "32f" });
      },
      "FLAC cannot hold 32-bit float samples" },
    { "state file is in",
      [] (Folder& f) {
          writeStereoInput (f);
          return inOut (f, { "--save-state", f.in.getFullPathName() });
      },
      "the state file must not be IN or OUT" },
    { "state file would replace something else",
      [] (Folder& f) {
          writeStereoInput (f);
          writeAudioFile (f.scratch.file ("take.wav"), makeSignal (2, 1000), { ".wav", 2, 48000.0, 24 });
          return inOut (f, { "--save-state", f.scratch.file ("take.wav").getFullPathName() });
      },
      "exists and is not an RV-EQ state, so it is not replaced" },
    { "malformed --set",
      [] (Folder& f) {
          return inOut (f, { "--set", "mid1Gain" });
      },
      "--set takes id=value", 2 },
    { "unknown --bits",
      [] (Folder& f) {
          return inOut (f, { "--bits", "20" });
      },
      "--bits takes 16, 24 or 32f", 2 },
    { "option without its value before the next",
      [] (Folder& f) {
          return inOut (f, { "--preset", "--quiet" });
      },
      "--preset needs a value before the next option --quiet", 2 },
    { "unknown option",
      [] (Folder& f) {
          return inOut (f, { "--gain", "3" });
      },
      "unknown option --gain", 2 },
    { "OUT missing", [] (Folder& f) { return juce::StringArray { f.in.getFullPathName() }; }, "OUT is missing", 2 },
};
} // namespace

TEST (RenderErrors, EachUnusableInputFailsCleanlyAndLeavesOutAlone)
{
    for (const auto& c : cases)
    {
        // Once with no OUT, once with an OUT that must survive; unless the case made OUT itself.
        for (const auto outExistedBefore : { false, true })
        {
            SCOPED_TRACE (testing::Message() << c.name << (outExistedBefore ? ", OUT existed" : ""));
            Folder f;
            const auto arguments = c.prepare (f);

            if (outExistedBefore)
            {
                if (f.out.exists() || ! f.out.getParentDirectory().isDirectory())
                    break;

                f.out.replaceWithText (previousContent);
            }

            const auto outWasFile = f.out.existsAsFile();
            const auto inBefore = f.in.existsAsFile() ? f.in.loadFileAsString() : juce::String();
            const auto run = runBinary (arguments, f.scratch.file ("home"), f.scratch.get());

            EXPECT_EQ (run.exitCode, c.exitCode);
            EXPECT_NE (run.err.find (c.message), std::string::npos) << run.err;
            EXPECT_TRUE (run.out.empty()) << run.out;

            if (f.out.isDirectory())
            {
                EXPECT_EQ (f.out.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
            }
            else if (outWasFile)
            {
                EXPECT_EQ (f.out.loadFileAsString(), previousContent);
            }
            else
            {
                EXPECT_FALSE (f.out.exists());
            }

            if (f.in.existsAsFile())
            {
                EXPECT_EQ (f.in.loadFileAsString(), inBefore);
            }

            EXPECT_FALSE (f.scratch.listNames().joinIntoString (" ").contains ("rveq-partial"))
                << f.scratch.listNames().joinIntoString (" ");
        }
    }
}

TEST (RenderErrors, AnInterruptedRenderLeavesNoPartialFile)
{
    Folder f;
    writeStereoInput (f);
    f.out.replaceWithText (previousContent);

    const std::atomic<bool> cancelled { true };
    const auto run = runInProcess (inOut (f), &cancelled);

    EXPECT_EQ (run.exitCode, 130);
    EXPECT_NE (run.err.find ("was not written"), std::string::npos) << run.err;
    EXPECT_EQ (f.out.loadFileAsString(), previousContent);
    EXPECT_FALSE (f.scratch.listNames().joinIntoString (" ").contains ("rveq-partial"));
}

TEST (RenderErrors, TheDemoWriterReplacesOnlyAWavFileAndStopsAtAnHour)
{
    ScratchFolder scratch;
    const auto home = scratch.file ("home");
    auto demo = [&] (const juce::StringArray& arguments) {
        return runBinary (arguments, home, scratch.get(), false, RVEQ_DEMO_PATH);
    };

    scratch.file ("folder.wav").createDirectory();
    scratch.file ("song.flac").replaceWithText (previousContent);
    mkfifo (scratch.file ("pipe.wav").getFullPathName().toRawUTF8(), 0644);

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        const char* message;
    };

    for (const auto& c : { Case { { "folder.wav", "1" }, 1, "is a folder" },
                           Case { { "song.flac", "1" }, 2, "OUT must be a .wav file" },
                           Case { { "pipe.wav", "1" }, 1, "it is not a regular file" },
                           Case { { "long.wav", "1e9" }, 2, "at most 3600" } })
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto run = demo (c.arguments);
        EXPECT_EQ (run.exitCode, c.exitCode);
        EXPECT_NE (run.err.find (c.message), std::string::npos) << run.err;
    }

    EXPECT_TRUE (scratch.file ("folder.wav").isDirectory());
    EXPECT_EQ (scratch.file ("song.flac").loadFileAsString(), previousContent);
    EXPECT_FALSE (scratch.file ("long.wav").exists());

    // A writable file is replaced by one whole second of the loop.
    scratch.file ("demo.wav").replaceWithText (previousContent);
    EXPECT_EQ (demo ({ "demo.wav", "1" }).exitCode, 0);
    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (scratch.file ("demo.wav").createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 48000);
    EXPECT_FALSE (scratch.listNames().joinIntoString (" ").contains ("rveq-partial"));
}
