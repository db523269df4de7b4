#include "DemoSignal.h"

#include <array>
#include <cmath>

namespace Render
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double beatsPerMinute = 174.0;
constexpr double stepSeconds = 60.0 / beatsPerMinute / 4.0; // sixteenth notes
constexpr int stepsPerBar = 16;
constexpr int bars = 4;

// One bar's pattern, a step per character: the two-step kick and the backbeat snare of the style.
constexpr const char* kickSteps = "x.........x.....";
constexpr const char* snareSteps = "....x.......x...";
constexpr const char* hatSteps = "..x...x...x..xx.";

// Bass notes in hertz for each bar's step 0, 6, 10 and 14 (E1, G1, E1, D2, then variations).
constexpr std::array<std::array<double, 4>, bars> bassNotes { {
    { 41.20, 49.00, 41.20, 73.42 },
    { 41.20, 49.00, 55.00, 49.00 },
    { 41.20, 49.00, 41.20, 73.42 },
    { 36.71, 41.20, 49.00, 55.00 },
} };
constexpr std::array<int, 4> bassSteps { 0, 6, 10, 14 };

/** Seconds since the latest step of the bar marked in the pattern, at or before this step; -1 if none. */
double sinceLastHit (const char* pattern, int step, double secondsIntoStep)
{
    for (int back = 0; back < stepsPerBar; ++back)
    {
        const auto candidate = (step - back + stepsPerBar) % stepsPerBar;

        if (pattern[candidate] == 'x')
            return back * stepSeconds + secondsIntoStep;
    }

    return -1.0;
}
} // namespace

DemoSignal::DemoSignal (double sampleRate)
    : rate (sampleRate)
{
}

double DemoSignal::getLoopSeconds() const noexcept
{
    return stepSeconds * stepsPerBar * bars;
}

double DemoSignal::noise() noexcept
{
    noiseState = noiseState * 1664525u + 1013904223u;
    return (double) (noiseState >> 8) * (2.0 / 16777216.0) - 1.0;
}

void DemoSignal::render (float* left, float* right, int numSamples) noexcept
{
    const auto loopSeconds = getLoopSeconds();

    for (int i = 0; i < numSamples; ++i, ++position)
    {
        const auto t = std::fmod ((double) position / rate, loopSeconds);
        const auto stepInLoop = (int) (t / stepSeconds);
        const auto bar = stepInLoop / stepsPerBar;
        const auto step = stepInLoop % stepsPerBar;
        const auto intoStep = t - stepInLoop * stepSeconds;

        // Kick: a sine falling from about 155 Hz to 45 Hz.
        auto kick = 0.0;
        if (const auto k = sinceLastHit (kickSteps, step, intoStep); k >= 0.0)
        {
            const auto phase = 45.0 * k + 110.0 * 0.03 * (1.0 - std::exp (-k / 0.03));
            kick = std::sin (twoPi * phase) * std::exp (-k / 0.22);
        }

        // Snare: a noise burst over a short 185 Hz body.
        const auto white = noise();
        auto snare = 0.0;
        if (const auto s = sinceLastHit (snareSteps, step, intoStep); s >= 0.0)
            snare = white * std::exp (-s / 0.11) * 0.8 + std::sin (twoPi * 185.0 * s) * std::exp (-s / 0.05) * 0.6;

        // Hats: differentiated noise, which leaves mostly the highs.
        const auto bright = white - lastNoise;
        lastNoise = white;
        auto hat = 0.0;
        if (const auto h = sinceLastHit (hatSteps, step, intoStep); h >= 0.0)
            hat = bright * std::exp (-h / 0.025);

        // Bass: the latest note of the bar, a sine with a little second harmonic.
        auto bass = 0.0;
        for (int note = 3; note >= 0; --note)
        {
            if (step >= bassSteps[(size_t) note])
            {
                const auto b = (step - bassSteps[(size_t) note]) * stepSeconds + intoStep;
                const auto f = bassNotes[(size_t) bar][(size_t) note];
                const auto envelope = std::min (1.0, b / 0.005) * std::exp (-b / 0.5);
                bass = (std::sin (twoPi * f * b) + 0.3 * std::sin (twoPi * 2.0 * f * b)) * envelope;
                break;
            }
        }

        // A quiet E minor chord, spread across the two channels; on the running
        // time rather than the loop's, so that it does not click where the loop restarts.
        const auto now = (double) position / rate;
        const auto chordLeft = std::sin (twoPi * 164.81 * now) + std::sin (twoPi * 246.94 * now);
        const auto chordRight = std::sin (twoPi * 196.00 * now) + std::sin (twoPi * 329.63 * now);

        const auto centre = 0.45 * kick + 0.25 * snare + 0.3 * bass;
        left[i] = (float) (centre + 0.08 * hat + 0.03 * chordLeft);
        right[i] = (float) (centre + 0.12 * hat + 0.03 * chordRight);
    }
}
} // namespace Render
