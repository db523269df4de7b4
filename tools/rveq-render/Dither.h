#pragma once

#include <cmath>
#include <cstdint>

namespace Render
{
/** Triangular-PDF dither in steps of the output's last bit: the difference of
    two independent uniform values, so it spans -1 to +1 step. Seeded, so that a
    render is reproducible. */
class TpdfDither
{
public:
    explicit TpdfDither (std::uint32_t seed) noexcept
        : state (seed != 0 ? seed : 0x9e3779b9u)
    {
    }

    double next() noexcept { return uniform() - uniform(); }

private:
    double uniform() noexcept
    {
        // xorshift32: fast, and plenty for noise that only decorrelates the rounding error.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (double) (state >> 8) * (1.0 / 16777216.0);
    }

    std::uint32_t state;
};

/** Turns float samples into integers of a given bit depth, left-justified in 32
    bits as the framework's writers take them: scaled by 2^(bits-1) (the inverse of
    how the readers scale), rounded to the nearest step after the optional dither,
    and clamped to the integer range. */
class Quantiser
{
public:
    explicit Quantiser (int bitsToUse) noexcept
        : bits (bitsToUse),
          scale (std::ldexp (1.0, bitsToUse - 1)),
          shift (std::ldexp (1.0, 32 - bitsToUse))
    {
    }

    /** Quantises n samples. Writes the value the file will hold, as a float, to
        `written` when it is not null. Returns how many samples had to be clipped. */
    int process (const float* source, int* destination, float* written, int numSamples,
                 TpdfDither* dither) const noexcept
    {
        int clipped = 0;

        for (int i = 0; i < numSamples; ++i)
        {
            auto value = roundToNearest ((double) source[i] * scale + (dither != nullptr ? dither->next() : 0.0));

            // Outside the integer range, or not a number at all.
            if (! (value >= -scale && value <= scale - 1.0))
            {
                value = std::isnan (value) ? 0.0 : (value < 0.0 ? -scale : scale - 1.0);
                ++clipped;
            }

            destination[i] = (int) (value * shift);

            if (written != nullptr)
                written[i] = (float) (value / scale);
        }

        return clipped;
    }

    int getBits() const noexcept { return bits; }

    /** Rounds to the nearest integer, ties to even, as std::nearbyint does but
        without its library call: adding and taking away 1.5 * 2^52 leaves a double
        no fraction bits. Exact below 2^51; larger values stay large and get clamped. */
    static double roundToNearest (double value) noexcept
    {
        constexpr double magic = 6755399441055744.0;
        return (value + magic) - magic;
    }

private:
    int bits;
    double scale;
    double shift;
};
} // namespace Render
