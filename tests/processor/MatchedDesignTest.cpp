#include "processor/MatchedDesign.h"
#include "processor/FilterDesign.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
using Coefficients = FilterDesign::Coefficients;
using Complex = std::complex<double>;
constexpr double pi = 3.14159265358979323846;

/** One design as the processor asks for it: the frequency limited to 0.45 times the rate, the
    cuts with no Q, the shelves with their fixed Q, a gain from decibels. */
struct Setting
{
    int section;
    double rate;
    float frequency; // before the limit
    float q;         // the bands' only
    float decibels;  // the shelves' and bands' only

    float limitedFrequency() const { return std::min (frequency, FilterDesign::frequencyLimit (rate)); }

    float designQ() const
    {
        if (section < EqSnapshot::firstBand)
            return 0.0f;
        return section == EqSnapshot::lowShelf || section == EqSnapshot::highShelf ? FilterDesign::shelfQ : q;
    }

    float gainFactor() const
    {
        return section < EqSnapshot::firstBand ? 1.0f : FilterDesign::decibelsToGain (decibels);
    }

    Coefficients classic() const
    {
        return FilterDesign::designSection (section, rate, limitedFrequency(), designQ(), gainFactor());
    }

    Coefficients matched() const
    {
        return MatchedDesign::designSection (section, rate, limitedFrequency(), designQ(), gainFactor());
    }

    std::string describe() const
    {
        static const char* const names[] = { "low cut", "high cut", "low shelf", "low mid",
                                             "mid 1",   "mid 2",    "high mid",  "high shelf" };
        char text[160];
        std::snprintf (text, sizeof (text), "%s at %.0f Hz (limited to %.0f), Q %.2f, %+.0f dB, rate %.0f",
                       names[section], (double) frequency, (double) limitedFrequency(), (double) designQ(),
                       (double) decibels, rate);
        return text;
    }

    /** The analog section the framework's makers discretise, with their A, Q and ω0, at f Hz. */
    double analogDecibels (double f) const
    {
        const auto isCut = section < EqSnapshot::firstBand;
        const auto centre = isCut ? (double) limitedFrequency() : std::max ((double) limitedFrequency(), 2.0);
        const auto qq = isCut ? 1.0 / std::sqrt (2.0) : (double) designQ();
        const auto a = std::sqrt ((double) gainFactor());
        const auto s = Complex (0.0, f / centre);
        const auto s2 = s * s;

        Complex h;
        switch (section)
        {
            case EqSnapshot::lowCut:
                h = s2 / (s2 + s / qq + 1.0);
                break;
            case EqSnapshot::highCut:
                h = 1.0 / (s2 + s / qq + 1.0);
                break;
            case EqSnapshot::lowShelf:
                h = a * (s2 + std::sqrt (a) / qq * s + a) / (a * s2 + std::sqrt (a) / qq * s + 1.0);
                break;
            case EqSnapshot::highShelf:
                h = a * (a * s2 + std::sqrt (a) / qq * s + 1.0) / (s2 + std::sqrt (a) / qq * s + a);
                break;
            default:
                h = (s2 + s * a / qq + 1.0) / (s2 + s / (a * qq) + 1.0);
                break;
        }
        return 20.0 * std::log10 (std::abs (h));
    }
};

double digitalDecibels (const Coefficients& c, double f, double rate)
{
    const auto z1 = std::polar (1.0, -2.0 * pi * f / rate);
    const auto z2 = z1 * z1;
    return 20.0 * std::log10 (std::abs ((c[0] + c[1] * z1 + c[2] * z2) / (1.0 + c[3] * z1 + c[4] * z2)));
}

/** The cases: the top of the band, where the classic designs cramp, and low sections, where
    nothing should change. Each row runs at every rate in its list with every frequency, Q and
    gain in its lists; frequencies above 0.45 times the rate are limited, as the processor does. */
struct Row
{
    int section;
    std::vector<double> rates;
    std::vector<float> frequencies, qs, decibels;
};

const std::vector<Setting>& cases()
{
    static const std::vector<Setting> list = [] {
        const std::vector<double> rates { 44100.0, 48000.0, 96000.0 };
        const std::vector<Row> rows {
            { EqSnapshot::mid1,
              rates,
              { 8000.0f, 12000.0f, 16000.0f, 20000.0f },
              { 0.5f, 1.0f, 2.0f, 4.0f },
              { -12.0f, 12.0f } },
            { EqSnapshot::highShelf, rates, { 8000.0f, 12000.0f, 16000.0f }, { 0.0f }, { -12.0f, 12.0f } },
            { EqSnapshot::highCut, rates, { 10000.0f, 14000.0f, 16000.0f, 18000.0f, 20000.0f }, { 0.0f }, { 0.0f } },
            { EqSnapshot::lowMid, rates, { 100.0f, 1000.0f }, { 0.7f, 4.0f }, { -12.0f, 12.0f } },
            { EqSnapshot::lowShelf, rates, { 100.0f, 1000.0f }, { 0.0f }, { -12.0f, 12.0f } },
            { EqSnapshot::lowCut, rates, { 30.0f, 100.0f }, { 0.0f }, { 0.0f } },
            { EqSnapshot::highShelf, rates, { 2000.0f }, { 0.0f }, { -12.0f, 12.0f } },
            { EqSnapshot::highCut, rates, { 2000.0f }, { 0.0f }, { 0.0f } },
            // The lowest settings at the highest rate, where the poles crowd z = 1.
            { EqSnapshot::lowCut, { 192000.0 }, { 20.0f }, { 0.0f }, { 0.0f } },
            { EqSnapshot::lowShelf, { 192000.0 }, { 20.0f }, { 0.0f }, { -15.0f, 15.0f } },
            { EqSnapshot::lowMid, { 192000.0 }, { 100.0f }, { 0.2f, 12.0f }, { -15.0f, 15.0f } },
        };

        std::vector<Setting> settings;
        for (const auto& row : rows)
            for (const auto rate : row.rates)
                for (const auto frequency : row.frequencies)
                    for (const auto q : row.qs)
                        for (const auto decibels : row.decibels)
                            settings.push_back ({ row.section, rate, frequency, q, decibels });
        return settings;
    }();
    return list;
}

/** How far a design is from the prototype and from the classic design over 20 Hz to the top of
    the band (20 kHz, or 0.45 times the rate below 44.4 kHz), on a dense logarithmic grid. */
struct Errors
{
    double matchedFromAnalog = 0.0, classicFromAnalog = 0.0;
    double matchedFromAnalogLow = 0.0, classicFromAnalogLow = 0.0; // below rate / 8
    double fromClassicLow = 0.0;                                   // |matched - classic| below rate / 8
    double fromClassicLowNotCloser = 0.0; // the same where the matched one is not the closer to the prototype
    double gainError = 0.0;               // the band's centre, or the shelf's corner and low shelf's plateau
};

Errors errorsOf (const Setting& setting)
{
    const auto matched = setting.matched();
    const auto classic = setting.classic();
    const auto top = std::min (20000.0, 0.45 * setting.rate);
    constexpr int points = 2000;

    Errors e;
    for (int i = 0; i <= points; ++i)
    {
        const auto f = 20.0 * std::pow (top / 20.0, i / (double) points);
        const auto analog = setting.analogDecibels (f);
        const auto m = digitalDecibels (matched, f, setting.rate);
        const auto c = digitalDecibels (classic, f, setting.rate);
        e.matchedFromAnalog = std::max (e.matchedFromAnalog, std::abs (m - analog));
        e.classicFromAnalog = std::max (e.classicFromAnalog, std::abs (c - analog));

        if (f < setting.rate / 8.0)
        {
            e.matchedFromAnalogLow = std::max (e.matchedFromAnalogLow, std::abs (m - analog));
            e.classicFromAnalogLow = std::max (e.classicFromAnalogLow, std::abs (c - analog));
            e.fromClassicLow = std::max (e.fromClassicLow, std::abs (m - c));

            if (std::abs (m - analog) >= std::abs (c - analog))
                e.fromClassicLowNotCloser = std::max (e.fromClassicLowNotCloser, std::abs (m - c));
        }
    }

    // The centre (2 Hz floor as the makers have it) carries the band's gain, the corner half the
    // shelf's, and the low shelf's plateau at DC the whole of it.
    const auto centre = std::max ((double) setting.limitedFrequency(), 2.0);
    const auto decibels = 20.0 * std::log10 ((double) setting.gainFactor());

    if (setting.section >= EqSnapshot::firstBand)
    {
        const auto isShelf = setting.section == EqSnapshot::lowShelf || setting.section == EqSnapshot::highShelf;
        e.gainError = std::abs (digitalDecibels (matched, centre, setting.rate) - (isShelf ? 0.5 : 1.0) * decibels);

        if (setting.section == EqSnapshot::lowShelf)
            e.gainError = std::max (e.gainError, std::abs (digitalDecibels (matched, 0.0, setting.rate) - decibels));
    }
    return e;
}

/** The worst of each error at each rate, for the bands, the shelves and the cuts, printed once for
    the record. */
void printSummary()
{
    auto kindOf = [] (int section) {
        return section < EqSnapshot::firstBand                                       ? "cuts"
               : section == EqSnapshot::lowShelf || section == EqSnapshot::highShelf ? "shelves"
                                                                                     : "bands";
    };

    std::map<std::pair<double, std::string>, Errors> worst;
    for (const auto& setting : cases())
    {
        const auto e = errorsOf (setting);
        auto& w = worst[{ setting.rate, kindOf (setting.section) }];
        w.matchedFromAnalog = std::max (w.matchedFromAnalog, e.matchedFromAnalog);
        w.classicFromAnalog = std::max (w.classicFromAnalog, e.classicFromAnalog);
        w.matchedFromAnalogLow = std::max (w.matchedFromAnalogLow, e.matchedFromAnalogLow);
        w.classicFromAnalogLow = std::max (w.classicFromAnalogLow, e.classicFromAnalogLow);
        w.fromClassicLow = std::max (w.fromClassicLow, e.fromClassicLow);
        w.fromClassicLowNotCloser = std::max (w.fromClassicLowNotCloser, e.fromClassicLowNotCloser);
        w.gainError = std::max (w.gainError, e.gainError);
    }

    std::printf (
        "\nWorst errors in dB over the %zu cases, 20 Hz to min (20 kHz, 0.45 rate)\n"
        "                 whole band,          centre or    below rate/8: against the prototype, and\n"
        "                 against prototype    shelf gain   |matched - classic|: all, where matched is not closer\n"
        "  rate           classic  matched     (matched)    classic  matched      all     not closer\n",
        cases().size());
    for (const auto& [key, w] : worst)
        std::printf ("%6.0f %-8s %8.3f %8.3f     %8.5f    %7.3f  %7.3f     %7.3f  %7.3f\n", key.first,
                     key.second.c_str(), w.classicFromAnalog, w.matchedFromAnalog, w.gainError, w.classicFromAnalogLow,
                     w.matchedFromAnalogLow, w.fromClassicLow, w.fromClassicLowNotCloser);
    std::printf ("\n");
}
} // namespace

TEST (MatchedDesign, FollowsTheAnalogPrototypeToTheTopOfTheBand)
{
    printSummary();

    for (const auto& setting : cases())
    {
        const auto e = errorsOf (setting);

        // Within half a decibel of the prototype everywhere.
        EXPECT_LE (e.matchedFromAnalog, 0.5) << setting.describe() << " (classic: " << e.classicFromAnalog << " dB)";

        // Below an eighth of the rate it is the classic design to 0.1 dB, except where it is the
        // closer of the two to the prototype: a band or a shelf near Nyquist cramps its skirt far
        // down in the classic design, and the matched one follows the prototype there instead.
        EXPECT_LE (e.fromClassicLowNotCloser, 0.1)
            << setting.describe() << " (below rate/8 matched " << e.matchedFromAnalogLow << " dB, classic "
            << e.classicFromAnalogLow << " dB from the prototype)";

        // The band's centre gain, the shelf's gain at its corner and the low shelf's plateau.
        EXPECT_LE (e.gainError, 0.01) << setting.describe();
    }
}

TEST (MatchedDesign, LowestSettingsAtTheHighestRateKeepTheirPrecision)
{
    // Poles within 1e-3 of z = 1: any cancellation in the design would show as a
    // difference from the prototype far above the warping's, which is below 1e-5 dB here.
    for (const auto& setting : cases())
    {
        if (setting.rate < 192000.0)
            continue;

        const auto matched = setting.matched();
        for (double f = 10.0; f < 2000.0; f *= 1.05)
            EXPECT_NEAR (digitalDecibels (matched, f, setting.rate), setting.analogDecibels (f), 1.0e-3)
                << setting.describe() << " at " << f << " Hz";
    }
}

TEST (MatchedDesign, StableAndWithinHalfADecibelOverTheControlsRanges)
{
    // Points across a control's range, geometric for frequencies and Qs, or the one value a
    // section without that control has.
    auto valuesOf = [] (int row, float fallback, int steps, bool geometric) {
        if (row < 0)
            return std::vector<float> { fallback };

        const auto& definition = ParameterTable::entries[(size_t) row];
        std::vector<float> values;
        for (int i = 0; i <= steps; ++i)
        {
            const auto t = (float) i / (float) steps;
            values.push_back (geometric ? definition.minimum * std::pow (definition.maximum / definition.minimum, t)
                                        : definition.minimum + (definition.maximum - definition.minimum) * t);
        }
        return values;
    };

    for (const double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        const auto top = std::min (20000.0, 0.45 * rate);

        for (int section = 0; section < EqSnapshot::numSections; ++section)
        {
            const auto& sources = FilterDesign::sectionSources[(size_t) section];

            for (const auto f : valuesOf (sources.frequency, 0.0f, 40, true))
                for (const auto q : valuesOf (sources.q, 0.0f, 4, true))
                    for (const auto decibels : valuesOf (sources.gain, 0.0f, 6, false))
                    {
                        const Setting setting { section, rate, f, q, decibels };
                        const auto c = setting.matched();

                        ASSERT_TRUE (std::all_of (c.begin(), c.end(), [] (double v) { return std::isfinite (v); }))
                            << setting.describe();

                        // Both poles inside the unit circle: |a2| < 1 and |a1| < 1 + a2.
                        EXPECT_LT (std::abs (c[4]), 1.0) << setting.describe();
                        EXPECT_LT (std::abs (c[3]), 1.0 + c[4]) << setting.describe();

                        auto worst = 0.0;
                        for (int i = 0; i <= 120; ++i)
                        {
                            const auto at = 20.0 * std::pow (top / 20.0, i / 120.0);
                            worst = std::max (worst,
                                              std::abs (digitalDecibels (c, at, rate) - setting.analogDecibels (at)));
                        }
                        EXPECT_LE (worst, 0.5) << setting.describe();
                    }
        }
    }
}
