#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/** Everything the engine multiplies with, built from the parameters on the audio thread.

    The layout is fixed: the hash covers every byte before it, in memory order,
    so the record must stay free of padding.
*/
struct EqSnapshot
{
    /** Section indices, in the order the chain runs them. The six bands follow
        the two cut filters, so band b is section firstBand + b. */
    enum Section : int
    {
        lowCut,
        highCut,
        lowShelf,
        lowMid,
        mid1,
        mid2,
        highMid,
        highShelf
    };

    static constexpr int numSections = 8;
    static constexpr int numBands = 6;
    static constexpr int firstBand = lowShelf;
    static constexpr int numCoefficients = 5;

    /** The bytes "EQSN" in memory order. */
    static constexpr std::uint32_t validTag = 0x4e535145u;

    std::uint32_t tag;
    std::int32_t bypass;
    std::int32_t phase;
    std::int32_t filtersOn;
    std::int32_t highPassOn;
    std::int32_t lowPassOn;
    std::int32_t eqOn;
    std::array<std::int32_t, numBands> bandOn;

    /** 1: the sections run on mid = (L + R) / 2 and side = (L - R) / 2 instead of left and right. */
    std::int32_t midSide;

    /** Per section in chain order: where it runs (a Placement). */
    std::array<std::int32_t, numSections> placement;

    float inputGain;
    float outputGain;

    /** Per section in chain order: b0, b1, b2, a1, a2, normalised by a0. Double
        precision: with a low corner at a high rate the poles sit so close to 1
        that single precision moves the response and raises the noise floor. */
    std::array<std::array<double, numCoefficients>, numSections> coefficients;
    std::uint32_t hash;
};

/** The switches that decide which sections are in the chain. The bypass is not one of them:
    it crossfades the whole chain to the input and leaves the sections as they are. */
struct SectionSwitches
{
    bool filtersOn = false;  // the cut filters' master switch
    bool highPassOn = false; // the low cut's own switch
    bool lowPassOn = false;  // the high cut's own switch
    bool eqOn = false;       // the bands' master switch
    std::array<bool, EqSnapshot::numBands> bandOn {};
};

/** Where a section runs in a stereo instance: on both channels, or on the first (left, or mid) or
    the second (right, or side) only. A mono instance runs every section on its one channel. */
enum Placement : std::int32_t
{
    bothChannels,
    firstChannel,
    secondChannel
};

/** Whether a section placed so runs on channel 0 or 1. */
constexpr bool isPlacedOn (std::int32_t placement, int channel) noexcept
{
    return placement == bothChannels || placement == (channel == 0 ? firstChannel : secondChannel);
}

/** The switches a snapshot carries. */
SectionSwitches sectionSwitches (const EqSnapshot& snapshot) noexcept;

/** Whether a section (an EqSnapshot::Section) is switched in: a cut filter when the filters'
    master switch and its own are on, a band when the EQ's master switch and its own are.
    The engine and the display's curve both decide with this. */
bool isSectionOn (const SectionSwitches& switches, int section) noexcept;

/** 32-bit FNV-1a over a run of bytes. */
std::uint32_t fnv1a32 (const void* data, std::size_t numBytes) noexcept;

/** 32-bit FNV-1a over the bytes of the record that precede its hash field. */
std::uint32_t snapshotHash (const EqSnapshot& snapshot) noexcept;
