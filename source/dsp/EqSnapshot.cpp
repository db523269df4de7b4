/*
 * Turns a snapshot's integer switch fields into booleans, decides from them whether a section is
 * switched in, and hashes the snapshot's bytes up to its hash field with FNV-1a. The static
 * asserts pin the layout that hash depends on.
 */
#include "EqSnapshot.h"

#include <cstddef>
#include <type_traits>

static_assert (std::is_trivially_copyable_v<EqSnapshot>);
static_assert (EqSnapshot::highShelf + 1 == EqSnapshot::numSections
               && EqSnapshot::firstBand + EqSnapshot::numBands == EqSnapshot::numSections);
// Twenty-four 4-byte fields (7 + 6 + 1 + 8 + 2) take 96 bytes, so the doubles start aligned, and
// the hash follows them directly, leaving no padding bytes inside the hashed run.
static_assert (offsetof (EqSnapshot, coefficients) == 4 * (7 + EqSnapshot::numBands + 1 + EqSnapshot::numSections + 2)
                   && offsetof (EqSnapshot, hash)
                          == offsetof (EqSnapshot, coefficients)
                                 + sizeof (double) * EqSnapshot::numSections * EqSnapshot::numCoefficients,
               "the hashed fields must be packed without padding");

SectionSwitches sectionSwitches (const EqSnapshot& snapshot) noexcept
{
    SectionSwitches switches;
    switches.filtersOn = snapshot.filtersOn != 0;
    switches.highPassOn = snapshot.highPassOn != 0;
    switches.lowPassOn = snapshot.lowPassOn != 0;
    switches.eqOn = snapshot.eqOn != 0;

    for (size_t band = 0; band < switches.bandOn.size(); ++band)
        switches.bandOn[band] = snapshot.bandOn[band] != 0;

    return switches;
}

bool isSectionOn (const SectionSwitches& switches, int section) noexcept
{
    switch (section)
    {
        case EqSnapshot::lowCut:
            return switches.filtersOn && switches.highPassOn;
        case EqSnapshot::highCut:
            return switches.filtersOn && switches.lowPassOn;
        default:
            // Every other index counts as a band: lowShelf (2) reads bandOn[0], highShelf (7)
            // bandOn[5].
            return switches.eqOn && switches.bandOn[(size_t) (section - EqSnapshot::firstBand)];
    }
}

std::uint32_t fnv1a32 (const void* data, std::size_t numBytes) noexcept
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    std::uint32_t h = 0x811C9DC5u;

    for (std::size_t i = 0; i < numBytes; ++i)
        h = (h ^ bytes[i]) * 16777619u;

    return h;
}

std::uint32_t snapshotHash (const EqSnapshot& snapshot) noexcept
{
    // Hashing stops at the hash field, so the stored value never feeds into itself.
    return fnv1a32 (&snapshot, offsetof (EqSnapshot, hash));
}
