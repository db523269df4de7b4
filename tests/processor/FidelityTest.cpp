// The equaliser's own noise and the accuracy of its low end, measured the way an
// engineer would: a sine through the processor, the sine fitted out, the rest
// is what the equaliser added.

#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace testing_helpers;
namespace Id = ParameterIds;

namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

/** All eight sections on: low cut 40 Hz, high cut 15 kHz, low shelf 60 Hz +3 dB,
    the four peaks at their default frequencies +3, -3, +3, -3 dB, high shelf +3 dB. */
const Settings everySection {
    { Id::filtersOn, 1 },  { Id::highPassOn, 1 },   { Id::highPass, 40 }, { Id::lowPassOn, 1 }, { Id::lowPass, 15000 },
    { Id::eqOn, 1 },       { Id::lowOn, 1 },        { Id::lowFreq, 60 },  { Id::lowGain, 3 },   { Id::lowMidOn, 1 },
    { Id::lowMidGain, 3 }, { Id::mid1On, 1 },       { Id::mid1Gain, -3 }, { Id::mid2On, 1 },    { Id::mid2Gain, 3 },
    { Id::highMidOn, 1 },  { Id::highMidGain, -3 }, { Id::highOn, 1 },    { Id::highGain, 3 },
};

const Settings lowCutAt80 { { Id::filtersOn, 1 }, { Id::highPassOn, 1 }, { Id::highPass, 80 } };

std::unique_ptr<RVEQAudioProcessor> preparedWith (const Settings& settings, double rate)
{
    auto processor = std::make_unique<RVEQAudioProcessor>();
    for (const auto& [id, value] : settings)
        setPlainValue (*processor, id, value);
    processor->prepareToPlay (rate, 512);
    return processor;
}

/** Runs a sine of the given frequency and peak through the processor, stereo, and
    returns channel 0 of the output after the first half second. */
std::vector<double> sineThrough (RVEQAudioProcessor& processor, double rate, double frequency, double peak,
                                 double seconds)
{
    const auto total = (int) (rate * seconds);
    const auto skip = (int) (rate * 0.5);
    std::vector<double> kept;
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += 512)
    {
        for (int i = 0; i < 512; ++i)
        {
            const auto x =
                (float) (peak * std::sin (juce::MathConstants<double>::twoPi * frequency * (start + i) / rate));
            block.setSample (0, i, x);
            block.setSample (1, i, x);
        }

        processor.processBlock (block, midi);

        for (int i = 0; i < 512; ++i)
            if (start + i >= skip)
                kept.push_back (block.getSample (0, i));
    }

    return kept;
}

struct SineFit
{
    double signalPower, residualPower, amplitude;
};

/** Least-squares fit of a sine and cosine at the known frequency. */
SineFit fitSine (const std::vector<double>& samples, double frequency, double rate, double firstIndex)
{
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    std::vector<double> s (samples.size()), c (samples.size());

    for (size_t n = 0; n < samples.size(); ++n)
    {
        const auto phase = juce::MathConstants<double>::twoPi * frequency * (firstIndex + (double) n) / rate;
        s[n] = std::sin (phase);
        c[n] = std::cos (phase);
        ss += s[n] * s[n];
        sc += s[n] * c[n];
        cc += c[n] * c[n];
        ys += samples[n] * s[n];
        yc += samples[n] * c[n];
    }

    const auto determinant = ss * cc - sc * sc;
    const auto a = (ys * cc - yc * sc) / determinant;
    const auto b = (yc * ss - ys * sc) / determinant;

    SineFit fit { 0, 0, std::hypot (a, b) };
    for (size_t n = 0; n < samples.size(); ++n)
    {
        const auto fitted = a * s[n] + b * c[n];
        fit.signalPower += fitted * fitted;
        fit.residualPower += (samples[n] - fitted) * (samples[n] - fitted);
    }

    return fit;
}

double signalToNoiseDb (const Settings& settings, double rate)
{
    constexpr double frequency = 997.0;
    const auto processor = preparedWith (settings, rate);
    const auto output = sineThrough (*processor, rate, frequency, 0.5, 1.5); // -6 dBFS
    const auto fit = fitSine (output, frequency, rate, (double) (int) (rate * 0.5));
    return 10.0 * std::log10 (fit.signalPower / fit.residualPower);
}
} // namespace

TEST (Fidelity, OwnNoiseStaysBelowTheFloatOutput)
{
    struct Case
    {
        const char* name;
        const Settings& settings;
        double rate;
    };

    const Case cases[] = {
        { "all eight sections", everySection, 44100.0 },
        { "all eight sections", everySection, 96000.0 },
        { "all eight sections", everySection, 192000.0 },
        { "80 Hz low cut alone", lowCutAt80, 192000.0 },
    };

    for (const auto& c : cases)
    {
        const auto snr = signalToNoiseDb (c.settings, c.rate);
        EXPECT_GE (snr, 140.0) << c.name << " at " << c.rate << " Hz";
        std::printf ("[ fidelity ] %-20s at %6.0f Hz: SNR %.1f dB\n", c.name, c.rate, snr);
    }
}

TEST (Fidelity, LowEndFollowsTheDesign)
{
    // With a low corner at a high rate the poles sit close to 1, where rounding
    // moves the response most.
    constexpr double rate = 192000.0;

    for (const double frequency : { 20.0, 40.0, 1000.0 })
    {
        const auto processor = preparedWith (lowCutAt80, rate);
        const auto output = sineThrough (*processor, rate, frequency, 0.5, 3.0);
        const auto measured = 20.0 * std::log10 (fitSine (output, frequency, rate, rate * 0.5).amplitude / 0.5);

        const auto design = AllocatingCoefficients::makeHighPass (rate, 80.0f);
        const auto expected = 20.0 * std::log10 (design->getMagnitudeForFrequency (frequency, rate));
        EXPECT_NEAR (measured, expected, 0.01) << frequency << " Hz";
        std::printf ("[ fidelity ] 80 Hz low cut at 192 kHz, %4.0f Hz: %+.4f dB from the design\n", frequency,
                     measured - expected);
    }
}
