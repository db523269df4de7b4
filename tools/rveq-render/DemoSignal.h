#pragma once

#include <cstdint>

namespace Render
{
/** A drum-and-bass-like loop at 174 BPM, made up on the spot: kick, snare,
    hats, a bass line and a quiet chord, in stereo. It gives a first render
    something to show on a machine with no audio files. Deterministic. */
class DemoSignal
{
public:
    explicit DemoSignal (double sampleRate);

    /** Writes the next n samples of both channels. */
    void render (float* left, float* right, int numSamples) noexcept;

    /** The loop's length: four bars. */
    double getLoopSeconds() const noexcept;

private:
    double noise() noexcept;

    double rate;
    std::int64_t position = 0;
    std::uint32_t noiseState = 0x1234567u;
    double lastNoise = 0.0;
};
} // namespace Render
