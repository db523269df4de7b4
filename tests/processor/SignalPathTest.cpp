#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>
#include <tuple>
#include <utility>

using namespace testing_helpers;
namespace Id = ParameterIds;

namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

void apply (RVEQAudioProcessor& processor, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        setPlainValue (processor, id, value);
}

void process (RVEQAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

/** A buffer holding a sine of the given peak on each channel (0 for silence). */
juce::AudioBuffer<float> sines (std::vector<float> peaks, int numSamples, double cyclesPerSample = 0.01)
{
    juce::AudioBuffer<float> buffer ((int) peaks.size(), numSamples);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i,
                              peaks[(size_t) c]
                                  * (float) std::sin (juce::MathConstants<double>::twoPi * cyclesPerSample
                                                      * (i + 0.25 / cyclesPerSample)));
    return buffer;
}

/** Lets every glide and fade finish, so that what follows sees the settled filter. */
void settle (RVEQAudioProcessor& processor, int numChannels = 2)
{
    juce::AudioBuffer<float> silence (numChannels, 16384);
    silence.clear();
    process (processor, silence);
}

double magnitudeDbAt (const juce::AudioBuffer<float>& response, int channel, double frequency, double rate)
{
    const auto rotation = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / rate);
    std::complex<double> phasor (1.0), sum (0.0);

    for (int n = 0; n < response.getNumSamples(); ++n)
    {
        sum += (double) response.getSample (channel, n) * phasor;
        phasor *= rotation;
    }

    return 20.0 * std::log10 (std::abs (sum));
}

/** Sends a steady sine through the processor and measures its gain at that frequency in dB.

    The sine is bin-centred on a long window, so the correlation sees neither
    leakage nor the start-up transient. A sine rather than an impulse, because the
    single-precision filters' rounding makes an impulse response stray from the
    design at low frequencies, while over a long steady sine it averages away. */
double measureGainDb (RVEQAudioProcessor& processor, double frequency, double rate, bool& channelsAgree)
{
    constexpr int windowLength = 1 << 18;
    constexpr int blockSize = 4096;
    constexpr float amplitude = 0.25f;

    const auto cycles = std::max (1.0, std::round (windowLength * frequency / rate));
    const auto omega = juce::MathConstants<double>::twoPi * cycles / windowLength;
    const auto settleLength = (int) (rate / 4.0);

    juce::AudioBuffer<float> block (2, blockSize);
    std::complex<double> sum (0.0);
    std::int64_t n = 0;
    channelsAgree = true;

    while (n < settleLength + windowLength)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto x = amplitude * (float) std::sin (omega * (double) (n + i));
            block.setSample (0, i, x);
            block.setSample (1, i, x);
        }

        process (processor, block);

        for (int i = 0; i < blockSize; ++i, ++n)
        {
            channelsAgree = channelsAgree && block.getSample (0, i) == block.getSample (1, i);
            if (n >= settleLength && n < settleLength + windowLength)
                sum += (double) block.getSample (0, i) * std::polar (1.0, -omega * (double) n);
        }
    }

    return 20.0 * std::log10 (std::abs (sum) / (windowLength / 2.0) / amplitude);
}

/** The product of the active sections' magnitudes and the two gains, from the allocating makers. */
double expectedMagnitudeDb (RVEQAudioProcessor& processor, double frequency, double rate)
{
    auto on = [&] (const char* id) { return plainValue (processor, id) >= 0.5f; };
    auto gain = [&] (const char* id) { return (double) std::pow (10.0f, plainValue (processor, id) * 0.05f); };

    auto magnitude = gain (Id::inputGain) * gain (Id::outputGain);

    for (int section = 0; section < EqSnapshot::numSections; ++section)
    {
        const auto active = section == EqSnapshot::lowCut ? on (Id::filtersOn) && on (Id::highPassOn)
                            : section == EqSnapshot::highCut
                                ? on (Id::filtersOn) && on (Id::lowPassOn)
                                : on (Id::eqOn) && on (Id::bandOn[(size_t) (section - EqSnapshot::firstBand)]);
        if (active)
            magnitude *= allocatingDesign (processor, section, rate)->getMagnitudeForFrequency (frequency, rate);
    }

    return 20.0 * std::log10 (magnitude);
}

std::vector<double> frequenciesUpTo (double highest)
{
    std::vector<double> result;
    for (int k = 0; k <= 16; ++k)
        result.push_back (20.0 * std::pow (highest / 20.0, k / 16.0));
    return result;
}
} // namespace

TEST (SignalPath, MagnitudeMatchesTheDesignsAtEveryRate)
{
    struct Case
    {
        const char* name;
        Settings settings;
    };

    const Case cases[] = {
        { "all off", {} },
        { "cuts only",
          { { Id::filtersOn, 1 },
            { Id::highPassOn, 1 },
            { Id::highPass, 80 },
            { Id::lowPassOn, 1 },
            { Id::lowPass, 9000 } } },
        { "bands only",
          { { Id::eqOn, 1 },
            { Id::lowOn, 1 },
            { Id::lowGain, 6 },
            { Id::lowMidOn, 1 },
            { Id::lowMidGain, -4 },
            { Id::mid1On, 1 },
            { Id::mid1Gain, 9 },
            { Id::mid2On, 1 },
            { Id::mid2Gain, -12 },
            { Id::mid2Q, 4 },
            { Id::highMidOn, 1 },
            { Id::highMidGain, 3 },
            { Id::highMidQ, 0.5f },
            { Id::highOn, 1 },
            { Id::highGain, -6 } } },
        { "everything on, extreme",
          { { Id::inputGain, 12 }, { Id::outputGain, -6 },     { Id::phase, 1 },        { Id::filtersOn, 1 },
            { Id::highPassOn, 1 }, { Id::highPass, 500 },      { Id::lowPassOn, 1 },    { Id::lowPass, 2000 },
            { Id::eqOn, 1 },       { Id::lowOn, 1 },           { Id::lowFreq, 2000 },   { Id::lowGain, 15 },
            { Id::lowMidOn, 1 },   { Id::lowMidFreq, 100 },    { Id::lowMidGain, -15 }, { Id::lowMidQ, 12 },
            { Id::mid1On, 1 },     { Id::mid1Freq, 6000 },     { Id::mid1Gain, 15 },    { Id::mid1Q, 0.2f },
            { Id::mid2On, 1 },     { Id::mid2Freq, 300 },      { Id::mid2Gain, -15 },   { Id::mid2Q, 12 },
            { Id::highMidOn, 1 },  { Id::highMidFreq, 12000 }, { Id::highMidGain, 15 }, { Id::highMidQ, 12 },
            { Id::highOn, 1 },     { Id::highFreq, 2000 },     { Id::highGain, -15 } } },
        { "high shelf at 22 kHz",
          { { Id::eqOn, 1 }, { Id::highOn, 1 }, { Id::highFreq, 22000 }, { Id::highGain, 15 } } },
    };

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (rate));
            RVEQAudioProcessor processor;
            apply (processor, c.settings);
            processor.prepareToPlay (rate, 4096);
            settle (processor);

            for (auto frequency : frequenciesUpTo (rate * 0.45 * 0.95))
            {
                auto channelsAgree = false;
                const auto measured = measureGainDb (processor, frequency, rate, channelsAgree);
                frequency = std::max (1.0, std::round ((1 << 18) * frequency / rate)) * rate / (1 << 18);
                EXPECT_NEAR (measured, expectedMagnitudeDb (processor, frequency, rate), 0.05) << frequency << " Hz";
                EXPECT_TRUE (channelsAgree);
            }
        }
    }
}

TEST (SignalPath, NextBlockAfterARateChangeDesignsForTheNewRate)
{
    RVEQAudioProcessor processor;
    apply (processor, { { Id::filtersOn, 1 }, { Id::lowPassOn, 1 }, { Id::lowPass, 22000 } });
    processor.prepareToPlay (44100.0, 512);
    settle (processor);

    processor.prepareToPlay (96000.0, 512);
    settle (processor);
    juce::AudioBuffer<float> response (2, 8192);
    response.clear();
    response.setSample (0, 0, 1.0f);
    process (processor, response);

    // Designed at 22 kHz for 96 kHz, not at 19845 Hz: about -3 dB at 22 kHz.
    const auto expected =
        AllocatingCoefficients::makeLowPass (96000.0, 22000.0f)->getMagnitudeForFrequency (22000.0, 96000.0);
    EXPECT_NEAR (magnitudeDbAt (response, 0, 22000.0, 96000.0), 20.0 * std::log10 (expected), 0.05);
}

TEST (SignalPath, FirstBlockAfterPrepareIsAlreadySettled)
{
    struct Case
    {
        const char* name;
        Settings settings;
    };

    // Hosts prepare at every insert, session load and rate change. The first block
    // must sound like every later one: no gain glide from unity, no cut filter
    // fading in from dry, no bypassed setting leaking through.
    const Case cases[] = {
        { "input gain at -24 dB", { { Id::inputGain, -24.0f } } },
        { "cuts and a band on",
          { { Id::filtersOn, 1.0f },
            { Id::highPassOn, 1.0f },
            { Id::highPass, 200.0f },
            { Id::eqOn, 1.0f },
            { Id::lowOn, 1.0f },
            { Id::lowGain, 12.0f } } },
        { "bypass on", { { Id::bypass, 1.0f }, { Id::eqOn, 1.0f }, { Id::lowOn, 1.0f }, { Id::lowGain, 12.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RVEQAudioProcessor reprepared, fresh, settled;
        apply (reprepared, c.settings);
        apply (fresh, c.settings);
        apply (settled, c.settings);

        reprepared.prepareToPlay (48000.0, 512);
        settle (reprepared);
        reprepared.prepareToPlay (44100.0, 512);
        fresh.prepareToPlay (44100.0, 512);
        settled.prepareToPlay (44100.0, 512);
        settle (settled);

        auto fromReprepared = sines ({ 0.5f, 0.5f }, 512);
        auto fromFresh = sines ({ 0.5f, 0.5f }, 512);
        auto fromSettled = sines ({ 0.5f, 0.5f }, 512);
        process (reprepared, fromReprepared);
        process (fresh, fromFresh);
        process (settled, fromSettled);

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (
                std::memcmp (fromFresh.getReadPointer (ch), fromSettled.getReadPointer (ch), 512 * sizeof (float)), 0);
            EXPECT_EQ (
                std::memcmp (fromReprepared.getReadPointer (ch), fromSettled.getReadPointer (ch), 512 * sizeof (float)),
                0);
        }
    }
}

TEST (SignalPath, NonFiniteParameterValuesNeverReachTheEngine)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    auto setNormalised = [] (RVEQAudioProcessor& processor, const char* id, float value) {
        processor.getParameterTree().getParameter (id)->setValueNotifyingHost (value);
    };

    RVEQAudioProcessor processor, reference;
    const Settings settings { { Id::filtersOn, 1 }, { Id::lowPassOn, 1 }, { Id::lowPass, 5000 }, { Id::eqOn, 1 },
                              { Id::mid1On, 1 },    { Id::mid1Gain, 6 },  { Id::inputGain, -6 } };
    apply (processor, settings);
    apply (reference, settings);
    processor.prepareToPlay (48000.0, 512);
    reference.prepareToPlay (48000.0, 512);

    // A value the snapshot has never seen reads as the default; one it has seen is kept.
    setPlainValue (processor, Id::mid1Q, 7.0f);
    setNormalised (processor, Id::mid1Q, nan);
    EqSnapshot first {};
    processor.buildSnapshot (first);
    ASSERT_TRUE (std::isnan (plainValue (processor, Id::mid1Q))) << "the framework lets NaN through its range";

    for (const auto* id : { Id::lowPass, Id::mid1Gain, Id::inputGain })
        setNormalised (processor, id, nan);

    EqSnapshot later {}, expected {};
    processor.buildSnapshot (later);
    reference.buildSnapshot (expected); // mid1Q at its default of 2
    EXPECT_EQ (std::memcmp (&first, &expected, sizeof (EqSnapshot)), 0);
    EXPECT_EQ (std::memcmp (&later, &expected, sizeof (EqSnapshot)), 0);

    auto buffer = sines ({ 0.5f, 0.5f }, 512);
    process (processor, buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
}

TEST (SignalPath, NonFiniteSamplesKeepLevelsFiniteAndPassWithinOneBlock)
{
    for (const auto poison : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (poison);
        RVEQAudioProcessor processor;
        apply (
            processor,
            { { Id::filtersOn, 1 }, { Id::highPassOn, 1 }, { Id::eqOn, 1 }, { Id::mid1On, 1 }, { Id::mid1Gain, 9 } });
        processor.prepareToPlay (48000.0, 512);

        auto poisoned = sines ({ 0.5f, 0.5f }, 512);
        poisoned.setSample (0, 100, poison);
        poisoned.setSample (1, 100, poison);
        process (processor, poisoned);

        for (int slot = 0; slot < 2; ++slot)
        {
            EXPECT_TRUE (std::isfinite (processor.getInputLevelDb (slot)));
            EXPECT_TRUE (std::isfinite (processor.getOutputLevelDb (slot)));
        }

        auto next = sines ({ 0.5f, 0.5f }, 512);
        process (processor, next);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (next.getSample (ch, i))) << "sample " << i;
    }
}

TEST (SignalPath, FreshInstancePassesAudioUnchanged)
{
    RVEQAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::Random random (3);

    for (int block = 0; block < 4; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

        const juce::AudioBuffer<float> input (buffer);
        process (processor, buffer);

        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (buffer.getReadPointer (c), input.getReadPointer (c), 512 * sizeof (float)), 0);
    }
}

TEST (SignalPath, LevelsAndHostMeters)
{
    struct Case
    {
        const char* name;
        Settings settings;
        std::vector<float> inputPeaks;
        float inputDb[2], outputDb[2];
        float inputMeter, outputMeter;
    };

    const auto minus30 = std::pow (10.0f, -1.5f);
    const Case cases[] = {
        { "mono shows channel 0 in both slots",
          {},
          { 0.5f },
          { -6.0206f, -6.0206f },
          { -6.0206f, -6.0206f },
          0.5f,
          0.5f },
        { "silent left, full-scale right", {}, { 0.0f, 1.0f }, { 0.0f, 0.0f }, { -100.0f, 0.0f }, 1.0f, 1.0f },
        { "a peak of 2 reads +6 dB while the meter stays at 1",
          {},
          { 2.0f, 2.0f },
          { 6.0206f, 6.0206f },
          { 6.0206f, 6.0206f },
          1.0f,
          1.0f },
        { "input gain is after the input level",
          { { Id::inputGain, 24.0f } },
          { minus30, minus30 },
          { -30.0f, -30.0f },
          { -6.0f, -6.0f },
          minus30,
          0.5012f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto channels = (int) c.inputPeaks.size();
        RVEQAudioProcessor processor;
        ASSERT_TRUE (setLayout (processor, channels));
        apply (processor, c.settings);
        processor.prepareToPlay (48000.0, 4096);
        settle (processor, channels);

        auto buffer = sines (c.inputPeaks, 4096);
        process (processor, buffer);

        for (int slot = 0; slot < 2; ++slot)
        {
            EXPECT_NEAR (processor.getInputLevelDb (slot), c.inputDb[slot], 0.01) << "slot " << slot;
            EXPECT_NEAR (processor.getOutputLevelDb (slot), c.outputDb[slot], 0.01) << "slot " << slot;
        }

        auto meter = [&] (const char* id) { return processor.getParameterTree().getParameter (id)->getValue(); };
        EXPECT_NEAR (meter (Id::inputMeter), c.inputMeter, 1e-3f);
        EXPECT_NEAR (meter (Id::outputMeter), c.outputMeter, 1e-3f);

        for (const auto* unfed : { Id::gainReductionMeter, Id::gateReductionMeter, Id::gateOpenMeter })
            EXPECT_EQ (meter (unfed), 0.0f) << unfed;
    }
}

TEST (SignalPath, EmptyBlocksRepeatInputLevelsAndSilenceOutputLevels)
{
    RVEQAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto buffer = sines ({ 0.5f, 0.25f }, 512);
    process (processor, buffer);

    juce::AudioBuffer<float> empty (2, 0);
    process (processor, empty);

    EXPECT_NEAR (processor.getInputLevelDb (0), -6.0206f, 0.01f);
    EXPECT_NEAR (processor.getInputLevelDb (1), -6.0206f, 0.01f);
    EXPECT_EQ (processor.getOutputLevelDb (0), -100.0f);
    EXPECT_EQ (processor.getOutputLevelDb (1), -100.0f);
    EXPECT_NEAR (processor.getParameterTree().getParameter (Id::inputMeter)->getValue(), 0.5f, 1e-4f);

    // A block without channels leaves levels, meters and the analyser alone.
    processor.addAnalyserConsumer();
    process (processor, buffer);
    const auto before = std::make_tuple (
        processor.getInputLevelDb (0), processor.getInputLevelDb (1), processor.getOutputLevelDb (0),
        processor.getOutputLevelDb (1), processor.getParameterTree().getParameter (Id::inputMeter)->getValue(),
        processor.getParameterTree().getParameter (Id::outputMeter)->getValue(), processor.getAnalyserWritePos());
    juce::AudioBuffer<float> noChannels (0, 64);
    process (processor, noChannels);
    EXPECT_EQ (std::make_tuple (processor.getInputLevelDb (0), processor.getInputLevelDb (1),
                                processor.getOutputLevelDb (0), processor.getOutputLevelDb (1),
                                processor.getParameterTree().getParameter (Id::inputMeter)->getValue(),
                                processor.getParameterTree().getParameter (Id::outputMeter)->getValue(),
                                processor.getAnalyserWritePos()),
               before);
}

TEST (SignalPath, AnalyserRingIsFedOnlyWhileAConsumerExists)
{
    RVEQAudioProcessor processor;
    apply (processor, { { Id::inputGain, 6.0f }, { Id::phase, 1.0f } });
    processor.prepareToPlay (48000.0, 512);

    auto firstBlock = sines ({ 0.5f, 0.25f }, 300);
    process (processor, firstBlock);
    EXPECT_EQ (processor.getAnalyserWritePos(), 0);
    for (int i = 0; i < RVEQAudioProcessor::analyserSize; ++i)
        ASSERT_EQ (processor.getAnalyserSample (i), 0.0f);

    processor.addAnalyserConsumer();
    const auto gain = -std::pow (10.0f, 6.0f * 0.05f);
    auto input = sines ({ 0.5f, 0.25f }, 300);
    const juce::AudioBuffer<float> original (input);
    process (processor, input);

    EXPECT_EQ (processor.getAnalyserWritePos(), 300);
    for (int i = 0; i < 300; ++i)
        ASSERT_FLOAT_EQ (processor.getAnalyserSample (i),
                         (original.getSample (0, i) * gain + original.getSample (1, i) * gain) / 2.0f);

    processor.removeAnalyserConsumer();
    process (processor, input);
    EXPECT_EQ (processor.getAnalyserWritePos(), 300);

    // It picks up where it left off and wraps around the ring.
    processor.addAnalyserConsumer();
    auto longBlock = sines ({ 0.1f, 0.3f }, 2000, 0.013);
    const juce::AudioBuffer<float> longInput (longBlock);
    process (processor, longBlock);
    EXPECT_EQ (processor.getAnalyserWritePos(), (300 + 2000) % RVEQAudioProcessor::analyserSize);

    auto fed = [&] (int i) { return (longInput.getSample (0, i) * gain + longInput.getSample (1, i) * gain) / 2.0f; };
    EXPECT_FLOAT_EQ (processor.getAnalyserSample (300), fed (0));
    EXPECT_FLOAT_EQ (processor.getAnalyserSample (2047), fed (1747)); // the last slot before the wrap
    EXPECT_FLOAT_EQ (processor.getAnalyserSample (0), fed (1748));    // the first after it
    EXPECT_FLOAT_EQ (processor.getAnalyserSample (251), fed (1999));
}

TEST (SignalPath, BypassStillFeedsTheAnalyserAndShowsRawLevels)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        RVEQAudioProcessor processor;
        ASSERT_TRUE (setLayout (processor, channels));
        apply (processor, { { Id::bypass, 1.0f },
                            { Id::inputGain, -12.0f },
                            { Id::eqOn, 1.0f },
                            { Id::lowOn, 1.0f },
                            { Id::lowGain, 15.0f } });
        processor.addAnalyserConsumer();
        processor.prepareToPlay (44100.0, 1024);
        settle (processor, channels);

        const std::vector<float> peaks =
            channels == 1 ? std::vector<float> { 0.8f } : std::vector<float> { 0.8f, 0.4f };
        auto buffer = sines (peaks, 1024);
        const juce::AudioBuffer<float> input (buffer);
        const auto start = processor.getAnalyserWritePos();
        process (processor, buffer);

        const auto gain = std::pow (10.0f, -12.0f * 0.05f);
        for (int i = 0; i < 1024; ++i)
        {
            auto expected = 0.0f;
            for (int c = 0; c < channels; ++c)
                expected += input.getSample (c, i) * gain;
            ASSERT_FLOAT_EQ (processor.getAnalyserSample ((int) ((start + i) % RVEQAudioProcessor::analyserSize)),
                             expected / (float) channels);
        }

        for (int c = 0; c < channels; ++c)
        {
            EXPECT_EQ (std::memcmp (buffer.getReadPointer (c), input.getReadPointer (c), 1024 * sizeof (float)), 0);
            EXPECT_NEAR (processor.getOutputLevelDb (c), 20.0f * std::log10 (peaks[(size_t) c]), 0.01f);
        }
    }
}
