#include "dsp/EqSnapshot.h"

#include <gtest/gtest.h>

#include <cstring>

TEST (EqSnapshot, TagIsEqsnInMemoryOrder)
{
    EqSnapshot snapshot {};
    snapshot.tag = EqSnapshot::validTag;
    EXPECT_EQ (std::memcmp (&snapshot.tag, "EQSN", 4), 0);
}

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
    EqSnapshot snapshot {};
    const auto base = snapshotHash (snapshot);
    EXPECT_EQ (base, fnv1a32 (&snapshot, offsetof (EqSnapshot, hash)));

    snapshot.hash = 12345;
    EXPECT_EQ (snapshotHash (snapshot), base);

    auto first = snapshot;
    first.tag = 1;
    EXPECT_NE (snapshotHash (first), base);

    auto last = snapshot;
    last.coefficients[7][4] = 1.0f;
    EXPECT_NE (snapshotHash (last), base);
}
