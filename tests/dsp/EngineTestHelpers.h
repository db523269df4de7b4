#pragma once

#include "dsp/EqSnapshot.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace engine_testing
{
/** A valid snapshot: everything off, unity gains, identity sections. */
inline EqSnapshot neutralSnapshot()
{
    EqSnapshot s {};
    s.tag = EqSnapshot::validTag;
    s.inputGain = 1.0f;
    s.outputGain = 1.0f;
    for (auto& c : s.coefficients)
        c = { 1.0, 0.0, 0.0, 0.0, 0.0 };
    return s;
}

inline EqSnapshot sealed (EqSnapshot s)
{
    s.hash = snapshotHash (s);
    return s;
}

/** Switches a section on (or off) with the switches that govern it. */
inline void setSection (EqSnapshot& s, int section, bool on)
{
    if (section <= EqSnapshot::highCut)
    {
        if (on)
            s.filtersOn = 1;
        (section == EqSnapshot::lowCut ? s.highPassOn : s.lowPassOn) = on ? 1 : 0;
    }
    else
    {
        if (on)
            s.eqOn = 1;
        s.bandOn[(size_t) (section - EqSnapshot::firstBand)] = on ? 1 : 0;
    }
}

/** A section that only scales: y = gain · x. */
inline std::array<double, 5> pureGain (double gain)
{
    return { gain, 0.0, 0.0, 0.0, 0.0 };
}

/** A stable resonant biquad with poles at radius r and angle theta. */
inline std::array<double, 5> resonator (double b0, double b1, double b2, double r, double theta)
{
    return { b0, b1, b2, -2.0 * r * std::cos (theta), r * r };
}

/** Every section on, each a different resonator, with non-trivial gains and polarity. */
inline EqSnapshot everySectionOn (std::mt19937& random)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    auto snapshot = neutralSnapshot();
    snapshot.inputGain = 1.7f;
    snapshot.outputGain = 0.6f;
    snapshot.phase = 1;

    for (int section = 0; section < EqSnapshot::numSections; ++section)
    {
        snapshot.coefficients[(size_t) section] = resonator (unit (random), unit (random) - 0.5f, unit (random) - 0.5f,
                                                             0.5f + 0.45f * unit (random), 2.0f * unit (random));
        setSection (snapshot, section, true);
    }

    return snapshot;
}

/** Mid and side, with the sections spread over mid, side and both in turn. */
inline EqSnapshot placedOnMidSideAndBoth (EqSnapshot snapshot)
{
    snapshot.midSide = 1;
    for (size_t k = 0; k < snapshot.placement.size(); ++k)
        snapshot.placement[k] = (std::int32_t) (k % 3);
    return snapshot;
}

/** A block of audio as separate channel vectors with pointer tables. */
struct Block
{
    Block (int numChannels, int numSamples)
        : data ((size_t) numChannels, std::vector<float> ((size_t) numSamples))
    {
        updatePointers();
    }

    Block (const Block& other)
        : data (other.data)
    {
        updatePointers();
    }

    Block& operator= (const Block& other)
    {
        data = other.data;
        updatePointers();
        return *this;
    }

    void updatePointers()
    {
        pointers.clear();
        for (auto& channel : data)
            pointers.push_back (channel.data());
    }

    void fill (float value)
    {
        for (auto& channel : data)
            std::fill (channel.begin(), channel.end(), value);
    }

    void fillRandom (std::mt19937& random, float amplitude = 1.0f)
    {
        std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
        for (auto& channel : data)
            for (auto& sample : channel)
                sample = distribution (random);
    }

    int numChannels() const { return (int) data.size(); }
    int numSamples() const { return data.empty() ? 0 : (int) data[0].size(); }
    float* const* write() { return pointers.data(); }
    const float* const* read() const { return pointers.data(); }

    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

/** Runs a block through an engine in place and returns it. */
template <typename Engine>
Block runInPlace (Engine& engine, Block block)
{
    engine.process (block.read(), block.write(), block.numChannels(), block.numSamples());
    return block;
}
} // namespace engine_testing
