// The cost of designing all eight sections, with the classic (bilinear) makers and with the
// analog-matched designs, over the same varied settings: both run wherever a design runs today,
// the audio thread included. The run ends with the ratio of the two (EngineBenchmark.cpp).

#include "processor/FilterDesign.h"
#include "processor/MatchedDesign.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

/** Design inputs for the eight sections, across the controls' ranges. */
struct Settings
{
    std::array<float, EqSnapshot::numSections> frequency, q, gainFactor;
};

const std::vector<Settings>& settings()
{
    static const std::vector<Settings> list = [] {
        std::mt19937 random (7);
        auto uniform = [&random] (float low, float high) {
            return std::uniform_real_distribution<float> (low, high) (random);
        };
        auto between = [&uniform] (float low, float high) { return low * std::pow (high / low, uniform (0.0f, 1.0f)); };

        // Frequency ranges of low cut, high cut, low shelf, the four bands and high shelf.
        constexpr std::array<std::array<float, 2>, EqSnapshot::numSections> ranges { {
            { 20.0f, 500.0f },
            { 2000.0f, 22000.0f },
            { 20.0f, 2000.0f },
            { 100.0f, 2000.0f },
            { 180.0f, 6000.0f },
            { 300.0f, 12000.0f },
            { 600.0f, 12000.0f },
            { 2000.0f, 22000.0f },
        } };

        std::vector<Settings> all (256);
        for (auto& s : all)
            for (int section = 0; section < EqSnapshot::numSections; ++section)
            {
                const auto i = (size_t) section;
                s.frequency[i] =
                    std::min (between (ranges[i][0], ranges[i][1]), FilterDesign::frequencyLimit (sampleRate));
                s.q[i] = section < EqSnapshot::firstBand                                       ? 0.0f
                         : section == EqSnapshot::lowShelf || section == EqSnapshot::highShelf ? FilterDesign::shelfQ
                                                                                               : between (0.2f, 12.0f);
                s.gainFactor[i] =
                    section < EqSnapshot::firstBand ? 1.0f : FilterDesign::decibelsToGain (uniform (-15.0f, 15.0f));
            }
        return all;
    }();
    return list;
}

template <typename Design>
void designAllSections (benchmark::State& state, Design&& design)
{
    const auto& all = settings();
    size_t next = 0;

    for (auto _ : state)
    {
        const auto& s = all[next];
        next = (next + 1) % all.size();

        for (int section = 0; section < EqSnapshot::numSections; ++section)
        {
            const auto i = (size_t) section;
            auto coefficients = design (section, sampleRate, s.frequency[i], s.q[i], s.gainFactor[i]);
            benchmark::DoNotOptimize (coefficients);
        }
    }
}

void classicDesign (benchmark::State& state)
{
    designAllSections (state, [] (int section, double rate, float frequency, float q, float gain) {
        return FilterDesign::designSection (section, rate, frequency, q, gain);
    });
}

void matchedDesign (benchmark::State& state)
{
    designAllSections (state, MatchedDesign::designSection);
}
} // namespace

BENCHMARK (classicDesign)->Name ("design/classic, 8 sections");
BENCHMARK (matchedDesign)->Name ("design/matched, 8 sections");
