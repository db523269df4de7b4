#include "RenderTestHelpers.h"

#include "DemoSignal.h"

#include "processor/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace render_testing;

namespace
{
namespace Id = ParameterIds;

/** Every section on, at settings a mix engineer might use. */
const std::vector<std::pair<const char*, float>> allSectionsOn {
    { Id::filtersOn, 1.0f },   { Id::highPassOn, 1.0f },  { Id::highPass, 60.0f }, { Id::lowPassOn, 1.0f },
    { Id::lowPass, 15000.0f }, { Id::eqOn, 1.0f },        { Id::lowOn, 1.0f },     { Id::lowGain, 3.0f },
    { Id::lowMidOn, 1.0f },    { Id::lowMidGain, -4.0f }, { Id::mid1On, 1.0f },    { Id::mid1Gain, 2.5f },
    { Id::mid2On, 1.0f },      { Id::mid2Gain, -3.0f },   { Id::mid2Q, 4.0f },     { Id::highMidOn, 1.0f },
    { Id::highMidGain, 5.0f }, { Id::highOn, 1.0f },      { Id::highGain, -2.0f }, { Id::inputGain, -1.5f },
    { Id::outputGain, 1.0f },
};

juce::StringArray asSetArguments (const std::vector<std::pair<const char*, float>>& settings)
{
    juce::StringArray arguments;

    for (const auto& [id, value] : settings)
        arguments.addArray ({ "--set", juce::String (id) + "=" + juce::String (value) });

    return arguments;
}

void expectSameSamples (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels());
    ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());

    for (int channel = 0; channel < expected.getNumChannels(); ++channel)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (channel, i), expected.getSample (channel, i))
                << "channel " << channel << ", sample " << i;
}

/** The integer a file of `bits` holds for a sample read back as float. */
long long storedInteger (float sample, int bits)
{
    return std::llround ((double) sample * std::ldexp (1.0, bits - 1));
}
} // namespace

TEST (RenderFiles, OutputEqualsTheProcessorInMemory)
{
    struct Case
    {
        int numChannels;
        double sampleRate;
    };

    for (const auto& c : { Case { 1, 44100.0 }, Case { 2, 44100.0 }, Case { 1, 96000.0 }, Case { 2, 96000.0 } })
    {
        SCOPED_TRACE (testing::Message() << c.numChannels << " channels at " << c.sampleRate);
        ScratchFolder scratch;
        const auto input = makeSignal (c.numChannels, 24077, c.numChannels);
        writeAudioFile (scratch.file ("in.wav"), input, { ".wav", c.numChannels, c.sampleRate, 32 });

        juce::StringArray arguments { scratch.file ("in.wav").getFullPathName(),
                                      scratch.file ("out.wav").getFullPathName() };
        arguments.addArray (asSetArguments (allSectionsOn));
        const auto run = runInProcess (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const auto output = readAudioFile (scratch.file ("out.wav"));
        EXPECT_EQ (output.sampleRate, c.sampleRate);
        expectSameSamples (output.audio, processInMemory (input, c.sampleRate, allSectionsOn));
    }
}

TEST (RenderFiles, EachFormatKeepsLengthRateChannelsAndDepth)
{
    struct Case
    {
        FileLayout input;
        const char* outputName;
        const char* bitsOption; // nullptr keeps the input's
        int expectedBits;
        bool expectedFloat;
    };

    const Case cases[] {
        { { ".wav", 2, 44100.0, 16 }, "out.wav", nullptr, 16, false },
        { { ".wav", 1, 48000.0, 24 }, "out.wav", nullptr, 24, false },
        { { ".wav", 2, 96000.0, 32 }, "out.wav", nullptr, 32, true },
        { { ".aiff", 1, 44100.0, 16 }, "out.aiff", nullptr, 16, false },
        { { ".aiff", 2, 48000.0, 24 }, "out.aif", nullptr, 24, false },
        { { ".flac", 2, 44100.0, 16 }, "out.flac", nullptr, 16, false },
        { { ".flac", 1, 96000.0, 24 }, "out.flac", nullptr, 24, false },
        { { ".wav", 2, 48000.0, 24 }, "out.flac", "16", 16, false },
        { { ".flac", 2, 48000.0, 24 }, "out.wav", "32f", 32, true },
        { { ".wav", 1, 44100.0, 32 }, "out.aiff", "24", 24, false },
        // FLAC holds no float: the nearest depth it has, with a warning.
        { { ".wav", 2, 48000.0, 32 }, "out.flac", nullptr, 24, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.input.extension << " " << c.input.bits << " bits -> " << c.outputName
                                         << " " << (c.bitsOption != nullptr ? c.bitsOption : "kept"));
        ScratchFolder scratch;
        const auto in = scratch.file ("in" + c.input.extension);
        writeAudioFile (in, makeSignal (c.input.numChannels, (int) c.input.numSamples), c.input);

        juce::StringArray arguments { in.getFullPathName(), scratch.file (c.outputName).getFullPathName(), "--preset",
                                      "vocal-presence" };
        if (c.bitsOption != nullptr)
            arguments.addArray ({ "--bits", c.bitsOption });

        const auto run = runInProcess (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_EQ (run.err.empty(), ! (c.input.bits == 32 && juce::String (c.outputName).endsWith (".flac")))
            << run.err;

        const auto output = readAudioFile (scratch.file (c.outputName));
        EXPECT_EQ (output.audio.getNumSamples(), c.input.numSamples);
        EXPECT_EQ (output.audio.getNumChannels(), c.input.numChannels);
        EXPECT_EQ (output.sampleRate, c.input.sampleRate);
        EXPECT_EQ (output.bits, c.expectedBits);
        EXPECT_EQ (output.floatingPoint, c.expectedFloat);
    }
}

TEST (RenderFiles, ThirtyTwoBitIntegerInputIsWrittenAsFloat)
{
    // The framework writes no 32-bit integer files, so this one is written by hand: a plain PCM
    // WAV of 32-bit samples, as some recorders and converters make.
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    const auto signal = makeSignal (2, 9000);

    juce::MemoryOutputStream data;
    for (int i = 0; i < signal.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            data.writeInt ((int) juce::jlimit (-2147483648.0, 2147483647.0, std::round (signal.getSample (c, i) * 2147483648.0)));

    juce::MemoryOutputStream file;
    file.write ("RIFF", 4);
    file.writeInt ((int) (36 + data.getDataSize()));
    file.write ("WAVEfmt ", 8);
    file.writeInt (16);
    file.writeShort (1); // PCM
    file.writeShort (2);
    file.writeInt (48000);
    file.writeInt (48000 * 8);
    file.writeShort (8);
    file.writeShort (32);
    file.write ("data", 4);
    file.writeInt ((int) data.getDataSize());
    file << data;
    ASSERT_TRUE (in.replaceWithData (file.getData(), file.getDataSize()));

    const auto input = readAudioFile (in);
    ASSERT_EQ (input.bits, 32);
    ASSERT_FALSE (input.floatingPoint);

    const auto run = runInProcess ({ in.getFullPathName(), scratch.file ("out.wav").getFullPathName(), "--preset",
                                     "vocal-presence" });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    // Float output, sample for sample what the same audio rendered from a float file gives.
    const auto output = readAudioFile (scratch.file ("out.wav"));
    EXPECT_EQ (output.bits, 32);
    EXPECT_TRUE (output.floatingPoint);

    writeAudioFile (scratch.file ("float.wav"), input.audio, { ".wav", 2, 48000.0, 32 });
    const auto fromFloat = runInProcess ({ scratch.file ("float.wav").getFullPathName(),
                                           scratch.file ("out-float.wav").getFullPathName(), "--preset",
                                           "vocal-presence" });
    ASSERT_EQ (fromFloat.exitCode, 0) << fromFloat.err;
    expectSameSamples (output.audio, readAudioFile (scratch.file ("out-float.wav")).audio);
}

TEST (RenderFiles, FloatWavOutputHasTheHeaderReadersExpect)
{
    // A float WAV's format chunk must say more than a PCM one (its extension size at least, which
    // readers warn about when it is missing); the extensible form names IEEE float in its GUID.
    for (const auto numChannels : { 1, 2 })
    {
        SCOPED_TRACE (numChannels);
        ScratchFolder scratch;
        writeAudioFile (scratch.file ("in.wav"), makeSignal (numChannels, 4000), { ".wav", numChannels, 48000.0, 24 });
        const auto run = runInProcess ({ scratch.file ("in.wav").getFullPathName(), scratch.file ("out.wav").getFullPathName(),
                                         "--bits", "32f" });
        ASSERT_EQ (run.exitCode, 0) << run.err;

        juce::MemoryBlock bytes;
        scratch.file ("out.wav").loadFileAsData (bytes);
        const auto* data = static_cast<const unsigned char*> (bytes.getData());
        auto fmt = (size_t) 0;
        auto fmtSize = 0u;
        for (size_t at = 12; at + 8 <= bytes.getSize(); at += 8 + ((juce::ByteOrder::littleEndianInt (data + at + 4) + 1) & ~1u))
            if (std::memcmp (data + at, "fmt ", 4) == 0)
            {
                fmt = at + 8;
                fmtSize = juce::ByteOrder::littleEndianInt (data + at + 4);
                break;
            }

        ASSERT_GT (fmt, 0u) << "no format chunk";
        ASSERT_GE (fmtSize, 18u) << "the format chunk has no extension size";
        const auto tag = juce::ByteOrder::littleEndianShort (data + fmt);

        if (tag == 0xfffe)
        {
            ASSERT_GE (fmtSize, 40u);
            EXPECT_EQ (juce::ByteOrder::littleEndianShort (data + fmt + 16), 22) << "extension size";
            EXPECT_EQ (juce::ByteOrder::littleEndianInt (data + fmt + 24), 3u) << "sub-format: IEEE float";
        }
        else
        {
            EXPECT_EQ (tag, 3) << "IEEE float";
        }

        const auto output = readAudioFile (scratch.file ("out.wav"));
        EXPECT_TRUE (output.floatingPoint);
        EXPECT_EQ (output.audio.getNumChannels(), numChannels);
    }
}

TEST (RenderFiles, WavToWavKeepsTheBroadcastTimecode)
{
    ScratchFolder scratch;
    const auto metadata = juce::WavAudioFormat::createBWAVMetadata ("dialogue take 3", "RV-EQ tests", "take3",
                                                                    juce::Time (2024, 4, 1, 10, 0), 172800000, "");
    writeAudioFile (scratch.file ("in.wav"), makeSignal (1, 5000), { ".wav", 1, 48000.0, 24 }, metadata);

    for (const auto* name : { "out.wav", "out.flac" })
    {
        SCOPED_TRACE (name);
        const auto run =
            runInProcess ({ scratch.file ("in.wav").getFullPathName(), scratch.file (name).getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const auto output = readAudioFile (scratch.file (name));
        EXPECT_EQ (output.metadata[juce::WavAudioFormat::bwavTimeReference],
                   juce::String (name) == "out.wav" ? "172800000" : "");
    }
}

TEST (RenderFiles, IntegerOutputWithoutDitherIsTheRoundedFloatOutput)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeAudioFile (in, makeSignal (2, 30000), { ".wav", 2, 48000.0, 32 });

    // Loud enough that some samples clip, which must clamp rather than wrap.
    const juce::StringArray settings { "--preset", "telephone", "--set", "outputGain=20" };
    const auto render = [&] (const juce::String& name, const juce::StringArray& extra) {
        juce::StringArray arguments { in.getFullPathName(), scratch.file (name).getFullPathName() };
        arguments.addArray (settings);
        arguments.addArray (extra);
        const auto run = runInProcess (arguments);
        EXPECT_EQ (run.exitCode, 0) << run.err;
        return run;
    };

    render ("float.wav", { "--bits", "32f" });
    const auto exact = readAudioFile (scratch.file ("float.wav")).audio;

    for (const auto& [name, bits] : { std::pair { "16.wav", 16 }, std::pair { "24.flac", 24 } })
    {
        SCOPED_TRACE (name);
        const auto run = render (name, { "--bits", juce::String (bits), "--no-dither" });
        EXPECT_NE (run.err.find ("clipped"), std::string::npos) << run.err;

        const auto quantised = readAudioFile (scratch.file (name)).audio;
        const auto top = std::ldexp (1.0, bits - 1);
        ASSERT_EQ (quantised.getNumSamples(), exact.getNumSamples());

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < exact.getNumSamples(); ++i)
            {
                const auto expected =
                    juce::jlimit (-top, top - 1.0, std::nearbyint ((double) exact.getSample (channel, i) * top));
                ASSERT_EQ (storedInteger (quantised.getSample (channel, i), bits), (long long) expected)
                    << "channel " << channel << ", sample " << i;
            }
    }
}

TEST (RenderFiles, SixteenBitOutputGetsReproducibleTpdfDither)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav");
    writeAudioFile (in, makeSignal (2, 48000), { ".wav", 2, 48000.0, 32 });

    for (const auto* name : { "float.wav", "dithered.wav", "again.wav" })
    {
        const auto bits = juce::String (name) == "float.wav" ? "32f" : "16";
        const auto run = runInProcess ({ in.getFullPathName(), scratch.file (name).getFullPathName(), "--bits", bits });
        ASSERT_EQ (run.exitCode, 0) << run.err;
    }

    const auto exact = readAudioFile (scratch.file ("float.wav")).audio;
    const auto dithered = readAudioFile (scratch.file ("dithered.wav")).audio;
    expectSameSamples (readAudioFile (scratch.file ("again.wav")).audio, dithered);

    // Rounding after triangular dither spanning one step either way leaves an
    // error of mean 0 and variance 1/4 step squared; plain rounding leaves 1/12,
    // rectangular dither 1/6. Never more than 1.5 steps.
    double sum = 0.0, sumOfSquares = 0.0, largest = 0.0;
    const auto count = 2.0 * exact.getNumSamples();

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < exact.getNumSamples(); ++i)
        {
            const auto error = (double) storedInteger (dithered.getSample (channel, i), 16)
                               - (double) exact.getSample (channel, i) * 32768.0;
            sum += error;
            sumOfSquares += error * error;
            largest = std::max (largest, std::abs (error));
        }

    EXPECT_NEAR (sum / count, 0.0, 0.01);
    EXPECT_NEAR (sumOfSquares / count, 0.25, 0.01);
    EXPECT_LT (largest, 1.5);
}

TEST (RenderFiles, TheDemoLoopIsAudibleAndDoesNotClip)
{
    Render::DemoSignal demo (48000.0);
    const auto numSamples = (int) (demo.getLoopSeconds() * 48000.0);
    juce::AudioBuffer<float> audio (2, numSamples);
    demo.render (audio.getWritePointer (0), audio.getWritePointer (1), numSamples);

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_LT (audio.getMagnitude (channel, 0, numSamples), 1.0f);
        EXPECT_GT (audio.getRMSLevel (channel, 0, numSamples), 0.05f);
    }
}
