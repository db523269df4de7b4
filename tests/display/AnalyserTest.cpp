#include "DisplayTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace display_testing;

namespace
{
constexpr auto points = (size_t) DisplayGeometry::analyserPoints;

TEST (AnalyserArithmetic, AmplitudesReadInDecibelsAndAnythingButAPositiveNumberAsSilence)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    for (const auto& [amplitude, decibels] : { std::pair { 1.0f, 0.0f }, { 0.1f, -20.0f }, { 1.0e-6f, -100.0f },
                                               { 0.0f, -100.0f }, { -0.5f, -100.0f }, { nan, -100.0f },
                                               { inf, -100.0f } })
    {
        SCOPED_TRACE (amplitude);
        EXPECT_NEAR (Analyser::amplitudeToDb (amplitude), decibels, 1.0e-4f);
    }
}

TEST (AnalyserArithmetic, AFlatSpectrumReadsFlatUpToHalfTheRate)
{
    // Every bin at one magnitude: each point's weighted mean is that magnitude, plus 12 dB.
    std::vector<float> magnitudes (DisplayGeometry::fftSize / 2 + 1, 0.01f * DisplayGeometry::fftSize);
    const auto atRate = [&] (float rate) { return Analyser::pointLevels (magnitudes.data(), rate); };

    for (const auto level : atRate (48000.0f))
        ASSERT_NEAR (level, -40.0f + 12.0f, 1.0e-3f);

    // At 32 kHz the points above 16 kHz have no bins: they repeat the last one below.
    magnitudes[magnitudes.size() / 2 - 1] = 10.0f * DisplayGeometry::fftSize;
    const auto levels = atRate (32000.0f);
    const auto last = (size_t) nearestAnalyserPoint (16000.0f) - 1;
    for (auto i = last + 2; i < points; ++i)
        ASSERT_EQ (levels[i], levels[i - 1]) << i;
}

TEST (AnalyserArithmetic, SmoothingFollowingAndDecay)
{
    Analyser::Levels spike;
    spike.fill (-60.0f);
    spike[100] = 20.0f;
    spike[1] = 20.0f;
    const auto smoothed = Analyser::smoothAcrossPoints (spike);
    EXPECT_FLOAT_EQ (smoothed[100], -60.0f + 80.0f * 6.0f / 16.0f);
    EXPECT_FLOAT_EQ (smoothed[98], -60.0f + 80.0f / 16.0f);
    EXPECT_FLOAT_EQ (smoothed[97], -60.0f);
    EXPECT_FLOAT_EQ (smoothed[1], 20.0f) << "the end points stay";

    struct Case
    {
        float shown, measured, followed;
    };

    for (const auto& c : { Case { -50.0f, -20.0f, -41.0f }, Case { -20.0f, -50.0f, -22.1f }, Case { -30.0f, -30.0f, -30.0f } })
    {
        Analyser::Levels shown, measured;
        shown.fill (c.shown);
        measured.fill (c.measured);
        Analyser::follow (shown, measured);
        EXPECT_NEAR (shown[7], c.followed, 1.0e-4f) << c.shown << " towards " << c.measured;
    }

    Analyser::Levels decaying;
    decaying.fill (-50.0f);
    decaying[3] = -99.95f;
    Analyser::decay (decaying);
    EXPECT_FLOAT_EQ (decaying[0], -60.0f);
    EXPECT_EQ (decaying[3], Analyser::silenceDb) << "within 0.1 dB of silence, silence";
}

TEST (Analyser, SilenceSettlesAtMinus88AfterRisingAt30PercentPerTick)
{
    RVEQAudioProcessor processor;
    prepare (processor, 44100.0);
    RVEQDisplay display (processor);
    Sine silence { 1000.0, 0.0f };

    feedAndTick (processor, display, silence, 44100.0);
    for (const auto level : display.getSpectrumDb())
        ASSERT_NEAR (level, -100.0f + 12.0f * 0.3f, 1.0e-4f);

    feedAndTick (processor, display, silence, 44100.0, 80);
    for (const auto level : display.getSpectrumDb())
        ASSERT_NEAR (level, -88.0f, 1.0e-3f);
}

TEST (Analyser, SinePeaksAtThePointNearestItsFrequencyAtTheProcessorsRate)
{
    // 32 kHz would read 1.38 kHz if the display assumed 44.1 kHz.
    for (const auto rate : { 44100.0, 96000.0, 32000.0 })
    {
        SCOPED_TRACE (rate);
        RVEQAudioProcessor processor;
        prepare (processor, rate);
        RVEQDisplay display (processor);
        Sine sine { 1000.0, 0.5f };
        feedAndTick (processor, display, sine, rate, 60);

        const auto& levels = display.getSpectrumDb();
        const auto peak = *std::max_element (levels.begin(), levels.end());
        const auto nearest = (size_t) nearestAnalyserPoint (1000.0f);
        EXPECT_GE (levels[nearest], peak - 0.01f)
            << "peak at point " << std::max_element (levels.begin(), levels.end()) - levels.begin();
        EXPECT_GT (peak, -40.0f);
        EXPECT_LT (levels[30], peak - 40.0f) << "far from the tone the trace is low";
    }
}

TEST (Analyser, LevelsFollowTheSignal)
{
    // A tone 20 dB quieter reads 20 dB lower at its point.
    auto toneLevel = [] (float amplitude) {
        RVEQAudioProcessor processor;
        prepare (processor, 48000.0);
        RVEQDisplay display (processor);
        Sine sine { 1000.0, amplitude };
        feedAndTick (processor, display, sine, 48000.0, 80);
        return display.getSpectrumDb()[(size_t) nearestAnalyserPoint (1000.0f)];
    };

    EXPECT_NEAR (toneLevel (0.1f) - toneLevel (0.01f), 20.0f, 0.2f);

    // White noise reads flat: every point from 500 Hz to 15 kHz near the middle one.
    RVEQAudioProcessor processor;
    prepare (processor, 48000.0);
    RVEQDisplay display (processor);
    juce::Random random (11);
    juce::AudioBuffer<float> buffer (2, 1584);
    juce::MidiBuffer midi;

    for (int tick = 0; tick < 120; ++tick)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto sample = 0.2f * (random.nextFloat() - 0.5f);
            buffer.setSample (0, i, sample);
            buffer.setSample (1, i, sample);
        }
        processor.processBlock (buffer, midi);
        display.timerCallback();
    }

    const auto& levels = display.getSpectrumDb();
    const auto middle = levels[(size_t) nearestAnalyserPoint (3000.0f)];
    EXPECT_GT (middle, -80.0f);
    for (auto p = nearestAnalyserPoint (500.0f); p <= nearestAnalyserPoint (15000.0f); ++p)
        EXPECT_NEAR (levels[(size_t) p], middle, 4.0f) << "point " << p;
}

TEST (Analyser, FallsAt7PercentPerTick)
{
    RVEQAudioProcessor processor;
    prepare (processor, 48000.0);
    RVEQDisplay display (processor);
    Sine sine { 2000.0, 0.5f };
    feedAndTick (processor, display, sine, 48000.0, 60);
    const auto before = display.getSpectrumDb();

    // A whole ring of silence, then one tick: every point above -88 dB moves 7 % of the way down.
    Sine silence { 1000.0, 0.0f };
    feed (processor, silence, 48000.0, RVEQAudioProcessor::analyserSize);
    display.timerCallback();

    for (size_t i = 0; i < points; ++i)
        if (before[i] > -88.0f)
        {
            ASSERT_NEAR (display.getSpectrumDb()[i], before[i] + (-88.0f - before[i]) * 0.07f, 1.0e-3f) << i;
        }
}

TEST (Analyser, FeedFollowsTheLivesOfTheDisplays)
{
    RVEQAudioProcessor processor;
    prepare (processor, 48000.0);
    Sine sine;

    auto feedMoves = [&] {
        const auto before = processor.getAnalyserWritePos();
        feed (processor, sine, 48000.0, 100);
        return processor.getAnalyserWritePos() != before;
    };

    EXPECT_FALSE (feedMoves());

    auto first = std::make_unique<RVEQDisplay> (processor);
    EXPECT_TRUE (feedMoves());

    {
        RVEQDisplay second (processor);
        EXPECT_TRUE (feedMoves());
    }

    EXPECT_TRUE (feedMoves()) << "closing one of two displays keeps the other one fed";

    first.reset();
    EXPECT_FALSE (processor.hasAnalyserConsumer());
    EXPECT_FALSE (feedMoves());
}

TEST (Analyser, DecaysOnlyAfterAbout300MillisecondsWithoutBlocks)
{
    RVEQAudioProcessor processor;
    prepare (processor, 44100.0);
    RVEQDisplay display (processor);
    RVEQDisplay other (processor); // polls the same processor in between
    Sine sine { 500.0, 0.5f };
    const auto peak = (size_t) nearestAnalyserPoint (500.0f);

    // Blocks of 165 ms, one every fifth tick, as a host with long blocks gives them: the
    // trace holds in both displays.
    for (int t = 0; t < 300; ++t)
    {
        if (t % 5 == 0)
            feed (processor, sine, 44100.0, 7276);

        const auto before = display.getSpectrumDb()[peak];
        display.timerCallback();
        other.timerCallback();

        if (t >= 100)
        {
            ASSERT_NEAR (display.getSpectrumDb()[peak], before, 0.5f) << t;
            ASSERT_NEAR (other.getSpectrumDb()[peak], before, 0.5f) << t;
        }
    }

    const auto held = display.getSpectrumDb()[peak];
    EXPECT_GT (held, -40.0f);

    // The last block came before tick 295: eight ticks without one (264 ms) still hold the trace.
    for (int t = 300; t < 295 + 9; ++t)
    {
        display.timerCallback();
        ASSERT_NEAR (display.getSpectrumDb()[peak], held, 0.01f) << t;
    }

    // The ninth (297 ms) moves it 20 % of the way to -100, and it ends at exactly -100.
    display.timerCallback();
    EXPECT_NEAR (display.getSpectrumDb()[peak], held + (-100.0f - held) * 0.2f, 1.0e-3f);

    for (int t = 0; t < 60; ++t)
        display.timerCallback();
    for (const auto level : display.getSpectrumDb())
        ASSERT_EQ (level, -100.0f);

    // A block brings the trace back at the next tick.
    feedAndTick (processor, display, sine, 44100.0);
    EXPECT_GT (display.getSpectrumDb()[peak], -100.0f);
}
} // namespace
