#include "dsp/EqSnapshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

TEST (EqSnapshot, Fnv1aMatchesPublishedVectors)
{
    struct Case
    {
        const char* text;
        std::uint32_t hash;
    };

    const Case cases[] = {
        { "", 0x811c9dc5u },
        { "a", 0xe40c292cu },
        { "foobar", 0xbf9cf968u },
    };

    for (const auto& c : cases)
        EXPECT_EQ (fnv1a32 (c.text, std::strlen (c.text)), c.hash) << c.text;
}

TEST (EqSnapshot, HashCoversEveryFieldButItself)
{
    auto build = [] {
        EqSnapshot snapshot {};
        snapshot.tag = EqSnapshot::validTag;
        snapshot.inputGain = snapshot.outputGain = 1.0f;
        for (auto& section : snapshot.coefficients)
            section = { 1.0, 0.0, 0.0, 0.0, 0.0 };
        return snapshot;
    };

    // Equal contents hash equally, whatever the hash field holds.
    auto a = build(), b = build();
    b.hash = 12345;
    EXPECT_EQ (snapshotHash (a), snapshotHash (b));

    struct Change
    {
        const char* field;
        std::function<void (EqSnapshot&)> apply;
    };

    std::vector<Change> changes {
        { "tag", [] (EqSnapshot& s) { s.tag = 0; } },
        { "bypass", [] (EqSnapshot& s) { s.bypass = 1; } },
        { "phase", [] (EqSnapshot& s) { s.phase = 1; } },
        { "filtersOn", [] (EqSnapshot& s) { s.filtersOn = 1; } },
        { "highPassOn", [] (EqSnapshot& s) { s.highPassOn = 1; } },
        { "lowPassOn", [] (EqSnapshot& s) { s.lowPassOn = 1; } },
        { "eqOn", [] (EqSnapshot& s) { s.eqOn = 1; } },
        { "inputGain", [] (EqSnapshot& s) { s.inputGain = 1.5f; } },
        { "outputGain", [] (EqSnapshot& s) { s.outputGain = 0.5f; } },
    };

    for (size_t band = 0; band < (size_t) EqSnapshot::numBands; ++band)
        changes.push_back ({ "bandOn", [band] (EqSnapshot& s) { s.bandOn[band] = 1; } });

    for (size_t section = 0; section < (size_t) EqSnapshot::numSections; ++section)
        for (size_t c = 0; c < (size_t) EqSnapshot::numCoefficients; ++c)
            changes.push_back (
                { "coefficients", [section, c] (EqSnapshot& s) { s.coefficients[section][c] += 0.25; } });

    const auto base = snapshotHash (a);
    for (size_t i = 0; i < changes.size(); ++i)
    {
        auto changed = build();
        changes[i].apply (changed);
        EXPECT_NE (snapshotHash (changed), base) << changes[i].field << " (change " << i << ")";
    }
}
