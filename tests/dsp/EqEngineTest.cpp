#include "EngineTestHelpers.h"
#include "ReferenceEngine.h"

#include "dsp/EqEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <string>

using namespace engine_testing;

namespace
{
/** An engine whose section has been designed while off, so that switching it
    on fades it in without a glide. */
EqEngine engineWithDesignedSection (int section, std::array<double, 5> coefficients, EqSnapshot& snapshot)
{
    EqEngine engine;
    snapshot = neutralSnapshot();
    snapshot.coefficients[(size_t) section] = coefficients;
    engine.applySnapshot (sealed (snapshot));
    return engine;
}

/** The same, with the section then switched on: it starts fading in. */
EqEngine engineWithSectionSwitchedOn (int section, std::array<double, 5> coefficients, EqSnapshot& snapshot)
{
    auto engine = engineWithDesignedSection (section, coefficients, snapshot);
    setSection (snapshot, section, true);
    engine.applySnapshot (sealed (snapshot));
    return engine;
}

/** An engine that has taken its first snapshot, so later ones glide and fade. */
EqEngine startedEngine()
{
    EqEngine engine;
    engine.applySnapshot (sealed (neutralSnapshot()));
    return engine;
}

const std::array<EqEngine::InstructionSet, 4> everyInstructionSet { EqEngine::InstructionSet::scalar,
                                                                    EqEngine::InstructionSet::sse2,
                                                                    EqEngine::InstructionSet::avx2,
                                                                    EqEngine::InstructionSet::avx512 };

const char* nameOf (EqEngine::InstructionSet set)
{
    switch (set)
    {
        case EqEngine::InstructionSet::avx512:
            return "avx512";
        case EqEngine::InstructionSet::avx2:
            return "avx2";
        case EqEngine::InstructionSet::sse2:
            return "sse2";
        case EqEngine::InstructionSet::scalar:
            break;
    }
    return "scalar";
}

/** The processor's own feature flags as the kernel reports them, read apart from the engine's
    detection, so that a detection that misses a path fails the tests instead of skipping it. */
std::string cpuFlags()
{
    std::ifstream cpuinfo ("/proc/cpuinfo");
    for (std::string line; std::getline (cpuinfo, line);)
        if (line.rfind ("flags", 0) == 0)
            return line + " ";
    return {};
}

[[maybe_unused]] bool machineHasFlag (const char* flag)
{
    static const auto flags = cpuFlags();
    return flags.find (std::string (" ") + flag + " ") != std::string::npos;
}

/** Why a path cannot run here, or nothing when it must. Every compiler builds the vector paths
    for x86-64. */
std::string whyNotRunHere (EqEngine::InstructionSet set)
{
    if (set == EqEngine::InstructionSet::scalar)
        return {};

#if ! (defined(__x86_64__) || defined(_M_X64))
    return "no vector path off x86-64";
#else
    if (set == EqEngine::InstructionSet::avx2 && ! machineHasFlag ("avx2"))
        return "this machine has no avx2";
    if (set == EqEngine::InstructionSet::avx512 && ! (machineHasFlag ("avx512f") && machineHasFlag ("avx512vl")))
        return "this machine has no avx512f and avx512vl";
    return {};
#endif
}

/** Every path this machine and build must run: each must match the reference bit for bit. */
std::vector<EqEngine::InstructionSet> supportedInstructionSets()
{
    std::vector<EqEngine::InstructionSet> sets;
    for (const auto set : everyInstructionSet)
        if (whyNotRunHere (set).empty())
            sets.push_back (set);
    return sets;
}

int countSignChanges (const std::vector<float>& samples)
{
    int changes = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        if ((samples[i - 1] >= 0.0f) != (samples[i] >= 0.0f))
            ++changes;
    return changes;
}
} // namespace

TEST (EqEngine, AfterResetPassesAudioUnchanged)
{
    std::mt19937 random (1);
    EqEngine engine;
    engine.reset();

    for (const int channels : { 1, 2 })
    {
        Block input (channels, 777);
        input.fillRandom (random, 3.0f);
        const auto output = runInPlace (engine, input);
        EXPECT_EQ (output.data, input.data);
        EXPECT_EQ (engine.getInputPeak(), engine.getOutputPeak());
        EXPECT_GT (engine.getInputPeak(), 2.9f);
    }
}

TEST (EqEngine, SwitchedOnSectionFadesInOver256Samples)
{
    EqSnapshot snapshot;
    auto engine = engineWithSectionSwitchedOn (EqSnapshot::mid1, pureGain (2.0f), snapshot);

    // Input 1 through a section of gain 2: sample i carries (i + 1)/256 of the section's effect.
    Block block (1, 300);
    block.fill (1.0f);
    const auto output = runInPlace (engine, block).data[0];

    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (output[(size_t) i], i < 255 ? 1.0f + float (i + 1) / 256.0f : 2.0f) << "sample " << i;
}

TEST (EqEngine, SwitchFlippedBackMidFadeReversesFromWhereItIs)
{
    EqSnapshot snapshot;
    auto engine = engineWithSectionSwitchedOn (EqSnapshot::lowMid, pureGain (2.0f), snapshot);

    Block block (1, 100);
    block.fill (1.0f);
    ASSERT_EQ (runInPlace (engine, block).data[0].back(), 1.0f + 100.0f / 256.0f);

    setSection (snapshot, EqSnapshot::lowMid, false);
    engine.applySnapshot (sealed (snapshot));
    Block after (1, 150);
    after.fill (1.0f);
    const auto output = runInPlace (engine, after).data[0];

    for (int i = 0; i < 150; ++i)
        ASSERT_EQ (output[(size_t) i], 1.0f + float (std::max (99 - i, 0)) / 256.0f) << "sample " << i;
}

TEST (EqEngine, CoefficientsGlideWhileActiveAndJumpWhileOff)
{
    EqSnapshot snapshot;
    auto engine = engineWithSectionSwitchedOn (EqSnapshot::mid2, pureGain (2.0f), snapshot);

    Block block (1, 400);
    block.fill (1.0f);
    ASSERT_EQ (runInPlace (engine, block).data[0].back(), 2.0f);

    // Active: 1 % of the remaining distance per sample.
    snapshot.coefficients[EqSnapshot::mid2] = pureGain (3.0f);
    engine.applySnapshot (sealed (snapshot));
    const auto gliding = runInPlace (engine, block).data[0];
    EXPECT_FLOAT_EQ (gliding[0], 2.01f);
    EXPECT_FLOAT_EQ (gliding[1], 2.01f + 0.99f * 0.01f);
    EXPECT_NEAR ((3.0f - gliding[200]) / (3.0f - gliding[199]), 0.99f, 1e-3f);

    // Off: a new design is taken at once, so switching on fades in straight to it.
    setSection (snapshot, EqSnapshot::mid2, false);
    engine.applySnapshot (sealed (snapshot));
    runInPlace (engine, block);
    snapshot.coefficients[EqSnapshot::mid2] = pureGain (0.5f);
    engine.applySnapshot (sealed (snapshot));
    setSection (snapshot, EqSnapshot::mid2, true);
    engine.applySnapshot (sealed (snapshot));
    const auto fading = runInPlace (engine, block).data[0];
    EXPECT_EQ (fading[0], 1.0f - 0.5f / 256.0f);
    EXPECT_EQ (fading[255], 0.5f);
}

TEST (EqEngine, FiltersSwitchFadesBothCutsTogether)
{
    auto snapshot = neutralSnapshot();
    snapshot.coefficients[EqSnapshot::lowCut] = pureGain (2.0f);
    snapshot.coefficients[EqSnapshot::highCut] = pureGain (3.0f);
    EqEngine engine;
    engine.applySnapshot (sealed (snapshot));
    setSection (snapshot, EqSnapshot::lowCut, true);
    setSection (snapshot, EqSnapshot::highCut, true);
    engine.applySnapshot (sealed (snapshot));

    Block block (1, 512);
    block.fill (1.0f);
    ASSERT_EQ (runInPlace (engine, block).data[0].back(), 6.0f);

    snapshot.filtersOn = 0;
    engine.applySnapshot (sealed (snapshot));
    const auto output = runInPlace (engine, block).data[0];

    for (int i = 0; i < 300; ++i)
    {
        // Both sections carry the same share p: (1 + p) after the first, (1 + p)(1 + 2p) after the second.
        const auto p = std::max (0.0f, 1.0f - float (i + 1) / 256.0f);
        ASSERT_FLOAT_EQ (output[(size_t) i], (1.0f + p) * (1.0f + 2.0f * p)) << "sample " << i;
    }
}

TEST (EqEngine, BypassCrossfadesToTheExactInput)
{
    std::mt19937 random (2);
    auto snapshot = neutralSnapshot();
    snapshot.inputGain = 3.0f;
    snapshot.outputGain = 0.25f;
    snapshot.phase = 1;
    snapshot.coefficients[EqSnapshot::mid2] = resonator (0.5f, 0.1f, 0.2f, 0.9f, 0.3f);
    setSection (snapshot, EqSnapshot::mid2, true);

    EqEngine engine;
    engine.applySnapshot (sealed (snapshot));
    Block warmUp (2, 4000);
    warmUp.fillRandom (random);
    runInPlace (engine, warmUp);

    snapshot.bypass = 1;
    engine.applySnapshot (sealed (snapshot));
    Block input (2, 1000);
    input.fillRandom (random);
    const auto output = runInPlace (engine, input);

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_NE (output.data[(size_t) c][254], input.data[(size_t) c][254]) << "still fading at sample 254";

        for (size_t i = 255; i < 1000; ++i)
            ASSERT_EQ (output.data[(size_t) c][i], input.data[(size_t) c][i]) << "sample " << i;
    }

    // The meters still see the raw input and the actual output.
    float largest = 0.0f;
    for (const auto& channel : input.data)
        for (const auto sample : channel)
            largest = std::max (largest, std::abs (sample));
    EXPECT_EQ (engine.getInputPeak(), largest);
}

TEST (EqEngine, PolarityFlipPassesThroughZeroOnceAfterAbout69Samples)
{
    auto engine = startedEngine();
    auto snapshot = neutralSnapshot();
    snapshot.phase = 1;
    engine.applySnapshot (sealed (snapshot));

    // A steady sine; output over input is the polarity factor, which must change sign exactly once.
    Block block (1, 2000);
    for (size_t i = 0; i < 2000; ++i)
        block.data[0][i] = 0.5f * std::sin (0.05f * (float) i + 0.3f);

    const auto output = runInPlace (engine, block).data[0];
    std::vector<float> factor;
    for (size_t i = 0; i < output.size(); ++i)
        factor.push_back (output[i] / block.data[0][i]);

    EXPECT_EQ (countSignChanges (factor), 1);
    EXPECT_GT (factor[67], 0.0f);
    EXPECT_LT (factor[68], 0.0f); // after 69 glide steps
    EXPECT_EQ (output.back(), -block.data[0].back());
}

TEST (EqEngine, GainsGlideOnePercentPerSampleAndSnap)
{
    struct Case
    {
        const char* name;
        float inputGain, outputGain;
        float expected;
        float snapDistance; // where the last step before the target may stand
    };

    // Above 2, float spacing stalls a 1 % step short of 1e-5; the stalled step snaps instead.
    const Case cases[] = {
        { "input gain up", 2.0f, 1.0f, 2.0f, 1e-5f },      { "output gain down", 1.0f, 0.5f, 0.5f, 1e-5f },
        { "above +6 dB", 3.0f, 1.0f, 3.0f, 2e-5f },        { "clamped to 16", 40.0f, 1.0f, 16.0f, 1e-4f },
        { "clamped to 0.01", 1.0f, 0.001f, 0.01f, 1e-5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto engine = startedEngine();
        auto snapshot = neutralSnapshot();
        snapshot.inputGain = c.inputGain;
        snapshot.outputGain = c.outputGain;
        engine.applySnapshot (sealed (snapshot));

        Block block (1, 3000);
        block.fill (1.0f);
        const auto output = runInPlace (engine, block).data[0];

        auto distance = [&] (size_t i) { return std::abs (c.expected - output[i]); };
        EXPECT_NEAR (distance (1) / distance (0), 0.99f, 1e-4f);
        EXPECT_NEAR (distance (100) / distance (99), 0.99f, 1e-3f);

        const auto arrived = (size_t) (std::find (output.begin(), output.end(), c.expected) - output.begin());
        ASSERT_LT (arrived, output.size());
        EXPECT_GE (distance (arrived - 1), 1e-5f);
        EXPECT_LT (distance (arrived - 1), c.snapDistance / 0.99f);
        EXPECT_LT (arrived, 1500u);
        EXPECT_TRUE (
            std::all_of (output.begin() + (long) arrived, output.end(), [&] (float v) { return v == c.expected; }));
    }
}

TEST (EqEngine, SnapshotGuards)
{
    EqSnapshot designed;
    auto engine = engineWithDesignedSection (EqSnapshot::highShelf, pureGain (2.0f), designed);

    auto on = designed;
    setSection (on, EqSnapshot::highShelf, true);

    auto tampered = sealed (on);
    tampered.hash ^= 1u;
    engine.applySnapshot (tampered);

    auto wrongTag = on;
    wrongTag.tag = 0x4e535146u;
    engine.applySnapshot (sealed (wrongTag));

    Block block (1, 300);
    block.fill (1.0f);
    EXPECT_EQ (runInPlace (engine, block).data[0].back(), 1.0f) << "neither snapshot may switch the section on";

    // Offered again mid-fade, the same snapshot does not restart the fade.
    engine.applySnapshot (sealed (on));
    Block half (1, 100);
    half.fill (1.0f);
    runInPlace (engine, half);
    engine.applySnapshot (sealed (on));
    EXPECT_EQ (runInPlace (engine, half).data[0].front(), 1.0f + 101.0f / 256.0f);

    // A gain or coefficient that is not a finite number is refused as a whole.
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        auto poisoned = on;
        poisoned.inputGain = 0.5f;
        poisoned.coefficients[EqSnapshot::lowCut][3] = bad;
        engine.applySnapshot (sealed (poisoned));
        poisoned = on;
        poisoned.outputGain = bad;
        engine.applySnapshot (sealed (poisoned));
    }
    EXPECT_EQ (runInPlace (engine, block).data[0].back(), 2.0f);

    // After a reset the same snapshot counts as new again, and takes effect at once.
    engine.reset();
    engine.applySnapshot (sealed (on));
    EXPECT_EQ (runInPlace (engine, block).data[0].front(), 2.0f);
}

TEST (EqEngine, EmptyBlocksChangeNothing)
{
    std::mt19937 random (3);
    auto snapshot = neutralSnapshot();
    snapshot.inputGain = 2.0f;
    snapshot.coefficients[EqSnapshot::lowShelf] = resonator (1.0f, 0.3f, 0.1f, 0.8f, 0.5f);
    setSection (snapshot, EqSnapshot::lowShelf, true);

    EqEngine engine;
    ReferenceEngine untouched;
    engine.applySnapshot (sealed (snapshot));
    untouched.applySnapshot (sealed (snapshot));

    Block block (2, 100);
    block.fillRandom (random);
    runInPlace (engine, block);
    runInPlace (untouched, block);
    const auto peaks = std::make_pair (engine.getInputPeak(), engine.getOutputPeak());

    Block empty (2, 0);
    runInPlace (engine, empty);
    Block someChannelsNoneUsed (2, 10);
    engine.process (someChannelsNoneUsed.read(), someChannelsNoneUsed.write(), 0, 10);
    EXPECT_EQ (std::make_pair (engine.getInputPeak(), engine.getOutputPeak()), peaks);

    block.fillRandom (random);
    EXPECT_EQ (runInPlace (engine, block).data, runInPlace (untouched, block).data);
}

TEST (EqEngine, MonoBlocksLeaveTheSecondChannelAlone)
{
    std::mt19937 random (4);
    auto snapshot = neutralSnapshot();
    snapshot.coefficients[EqSnapshot::highMid] = resonator (0.7f, -0.2f, 0.3f, 0.95f, 1.1f);
    EqEngine warm;
    warm.applySnapshot (sealed (snapshot));
    setSection (snapshot, EqSnapshot::highMid, true);
    warm.applySnapshot (sealed (snapshot));

    Block settle (2, 2000);
    settle.fill (0.0f);
    runInPlace (warm, settle);

    Block first (2, 200), mono (1, 200), last (2, 200);
    first.fillRandom (random);
    mono.fillRandom (random);
    last.fillRandom (random);

    // Settled, so time alone changes nothing: channel 1 must continue as if the mono block never happened.
    auto withMono = warm;
    runInPlace (withMono, first);
    runInPlace (withMono, mono);
    const auto result = runInPlace (withMono, last);

    auto withoutMono = warm;
    runInPlace (withoutMono, first);
    EXPECT_EQ (runInPlace (withoutMono, last).data[1], result.data[1]);

    auto channelZeroOnly = warm;
    Block firstLeft (1, 200), lastLeft (1, 200);
    firstLeft.data[0] = first.data[0];
    lastLeft.data[0] = last.data[0];
    runInPlace (channelZeroOnly, firstLeft);
    runInPlace (channelZeroOnly, mono);
    EXPECT_EQ (runInPlace (channelZeroOnly, lastLeft).data[0], result.data[0]);
}

namespace
{
/** Random automation, block after block, through the engine and the reference on every path;
    with `stereo` the placements and the stereo mode change as well. */
void compareWithTheReference (std::uint32_t seed, bool stereo)
{
    for (const auto instructionSet : supportedInstructionSets())
    {
        SCOPED_TRACE (nameOf (instructionSet));
        std::mt19937 random (seed);
        std::uniform_int_distribution<int> coin (0, 1);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);

        EqEngine engine;
        ASSERT_TRUE (engine.useInstructionSet (instructionSet));
        ReferenceEngine reference;
        auto snapshot = neutralSnapshot();

        auto randomSection = [&] {
            return resonator (unit (random) * 2.0f - 1.0f, unit (random) - 0.5f, unit (random) - 0.5f,
                              0.3f + 0.69f * unit (random), 3.1f * unit (random));
        };

        for (auto& section : snapshot.coefficients)
            section = randomSection();

        for (int round = 0; round < 600; ++round)
        {
            // Change a random handful of things between blocks, as automation would.
            const auto changes = std::uniform_int_distribution<int> (0, 4) (random);
            for (int n = 0; n < changes; ++n)
            {
                switch (std::uniform_int_distribution<int> (0, stereo ? 11 : 8) (random))
                {
                    case 9:
                    case 10:
                        snapshot.placement[(size_t) (random() % 8)] =
                            (std::int32_t) (random() % 4) - (round % 97 == 5 ? 1 : 0);
                        break;
                    case 11:
                        snapshot.midSide = coin (random) * (round % 3 == 0 ? 5 : 1);
                        break;
                    case 0:
                        snapshot.bypass = coin (random);
                        break;
                    case 1:
                        snapshot.phase = coin (random);
                        break;
                    case 2:
                        snapshot.filtersOn = coin (random);
                        break;
                    case 3:
                        snapshot.eqOn = coin (random);
                        break;
                    case 4:
                        snapshot.inputGain = 0.005f + 20.0f * unit (random) * unit (random);
                        break;
                    case 5:
                        snapshot.outputGain = 0.005f + 20.0f * unit (random) * unit (random);
                        break;
                    case 6:
                        snapshot.coefficients[(size_t) (random() % 8)] = randomSection();
                        break;
                    case 7:
                        (coin (random) ? snapshot.highPassOn : snapshot.lowPassOn) = coin (random);
                        break;
                    default:
                        snapshot.bandOn[(size_t) (random() % 6)] = coin (random) * 3;
                        break;
                }
            }

            // Sometimes everything goes on at once, which takes the unrolled path once settled.
            if (round % 50 == 10)
            {
                snapshot.filtersOn = snapshot.highPassOn = snapshot.lowPassOn = snapshot.eqOn = 1;
                snapshot.bandOn = { 1, 1, 1, 1, 1, 1 };
            }

            engine.applySnapshot (sealed (snapshot));
            reference.applySnapshot (sealed (snapshot));

            const auto channels = round % 7 == 3 && ! stereo ? 1 : 2;
            const auto samples = round % 50 == 10 ? 3000 : std::uniform_int_distribution<int> (0, 700) (random);
            Block input (channels, samples);
            input.fillRandom (random);

            const auto fromEngine = runInPlace (engine, input);
            const auto fromReference = runInPlace (reference, input);

            // An empty block's channels have no storage, and memcmp must not see a null pointer.
            for (int c = 0; c < channels && samples > 0; ++c)
                ASSERT_EQ (std::memcmp (fromEngine.data[(size_t) c].data(), fromReference.data[(size_t) c].data(),
                                        sizeof (float) * (size_t) samples),
                           0)
                    << "round " << round << " channel " << c;

            ASSERT_EQ (engine.getInputPeak(), reference.inputPeak) << "round " << round;
            ASSERT_EQ (engine.getOutputPeak(), reference.outputPeak) << "round " << round;
            for (int c = 0; c < channels; ++c)
                ASSERT_EQ (engine.getOutputPeak (c), reference.channelOutputPeak[c]) << "round " << round;
        }
    }
}
} // namespace

TEST (EqEngine, MatchesTheReferenceBitForBit)
{
    compareWithTheReference (20261212, false);
}

TEST (EqEngine, PlacementAndStereoModeMatchTheReferenceBitForBit)
{
    // Out-of-range placements and mode flags included: they are clamped, as a host's values would be.
    compareWithTheReference (20261214, true);
}

TEST (EqEngine, SettledChainsMatchTheReferenceForAnyBlockLength)
{
    // Settled blocks take their own paths, which pipeline the sections over
    // several samples: their start and end depend on the block length and the
    // number of sections, so try short and odd lengths, partial chains, mono,
    // with and without bypass, on every path this machine runs.
    std::mt19937 random (77);
    const auto everything = everySectionOn (random);

    for (const auto instructionSet : supportedInstructionSets())
        for (const int channels : { 1, 2 })
            for (const int activeSections : { 8, 3, 1 })
                for (const int bypass : { 0, 1 })
                {
                    SCOPED_TRACE (testing::Message() << nameOf (instructionSet) << ", " << channels << " channels, "
                                                     << activeSections << " sections, bypass " << bypass);
                    auto snapshot = everything;
                    snapshot.bypass = bypass;
                    for (int section = activeSections; section < EqSnapshot::numSections; ++section)
                        setSection (snapshot, (section * 5) % EqSnapshot::numSections, false);

                    EqEngine engine;
                    ASSERT_TRUE (engine.useInstructionSet (instructionSet));
                    ReferenceEngine reference;
                    engine.applySnapshot (sealed (snapshot));
                    reference.applySnapshot (sealed (snapshot));

                    Block warmUp (channels, 4000);
                    warmUp.fillRandom (random);
                    runInPlace (engine, warmUp);
                    runInPlace (reference, warmUp);

                    for (const int length : { 1, 2, 3, 4, 5, 6, 7, 9, 64, 513 })
                    {
                        Block input (channels, length);
                        input.fillRandom (random);
                        const auto fromEngine = runInPlace (engine, input);
                        ASSERT_EQ (fromEngine.data, runInPlace (reference, input).data) << "length " << length;
                        ASSERT_EQ (engine.getInputPeak(), reference.inputPeak);
                        for (int c = 0; c < channels; ++c)
                            ASSERT_EQ (engine.getOutputPeak (c), reference.channelOutputPeak[c]);
                    }
                }
}

TEST (EqEngine, FirstSnapshotAfterResetTakesEffectAtOnce)
{
    // Hosts prepare (and so reset) at every insert, session load and rate change:
    // the first block must already be the settled sound, not a glide from unity.
    std::mt19937 random (5);
    auto target = everySectionOn (random);
    target.inputGain = 0.063f; // about -24 dB
    target.bandOn[2] = 0;      // one band off, so a partial chain runs too

    for (const int bypass : { 0, 1 })
    {
        SCOPED_TRACE (bypass != 0 ? "bypassed" : "active");
        target.bypass = bypass;

        Block input (2, 600);
        input.fillRandom (random);

        EqEngine fresh;
        ReferenceEngine reference;
        auto warmed = startedEngine();
        fresh.reset();
        fresh.applySnapshot (sealed (target));
        reference.applySnapshot (sealed (target));

        // The same settings reached the slow way: every glide and fade over, silent delay values.
        warmed.applySnapshot (sealed (target));
        Block silence (2, 4000);
        silence.fill (0.0f);
        runInPlace (warmed, silence);

        const auto settled = runInPlace (warmed, input);
        EXPECT_EQ (runInPlace (fresh, input).data, settled.data);
        EXPECT_EQ (runInPlace (reference, input).data, settled.data);
    }

    // Later snapshots glide again.
    EqEngine engine;
    auto snapshot = neutralSnapshot();
    snapshot.outputGain = 2.0f;
    engine.applySnapshot (sealed (snapshot));
    snapshot.outputGain = 1.0f;
    engine.applySnapshot (sealed (snapshot));
    Block ones (1, 2);
    ones.fill (1.0f);
    EXPECT_FLOAT_EQ (runInPlace (engine, ones).data[0][0], 1.99f);
}

TEST (EqEngine, RecoversFromNonFiniteInputWithinOneBlock)
{
    struct Case
    {
        const char* name;
        float poison;
        bool allSections; // all eight settled and stereo take their own path
        int channels;
    };

    const Case cases[] = {
        { "NaN, full chain, stereo", std::numeric_limits<float>::quiet_NaN(), true, 2 },
        { "infinity, full chain, stereo", std::numeric_limits<float>::infinity(), true, 2 },
        { "NaN, partial chain, mono", std::numeric_limits<float>::quiet_NaN(), false, 1 },
        { "-infinity, partial chain, stereo", -std::numeric_limits<float>::infinity(), false, 2 },
    };

    for (const auto instructionSet : supportedInstructionSets())
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << ", " << nameOf (instructionSet));
            std::mt19937 random (6);
            auto snapshot = everySectionOn (random);
            if (! c.allSections)
                snapshot.bandOn[1] = snapshot.bandOn[4] = 0;

            EqEngine engine;
            ASSERT_TRUE (engine.useInstructionSet (instructionSet));
            engine.applySnapshot (sealed (snapshot));
            Block before (c.channels, 300);
            before.fillRandom (random);
            runInPlace (engine, before);

            Block poisoned (c.channels, 300);
            poisoned.fillRandom (random);
            for (auto& channel : poisoned.data)
                channel[100] = c.poison;
            runInPlace (engine, poisoned);
            EXPECT_TRUE (std::isfinite (engine.getInputPeak()) || std::isinf (c.poison));
            EXPECT_FALSE (std::isnan (engine.getInputPeak()));
            EXPECT_FALSE (std::isnan (engine.getOutputPeak()));

            // The next block is what a clean start with these settings gives.
            EqEngine clean;
            clean.applySnapshot (sealed (snapshot));
            Block next (c.channels, 300);
            next.fillRandom (random);
            const auto recovered = runInPlace (engine, next);
            EXPECT_EQ (recovered.data, runInPlace (clean, next).data);
            EXPECT_TRUE (std::isfinite (engine.getOutputPeak()));
        }
}

TEST (EqEngine, SectionThatFadesOutForgetsItsRinging)
{
    // A resonant band rings; switched off for longer than its fade, it must keep
    // nothing: switched on again over silence it gives exactly nothing.
    EqSnapshot snapshot;
    auto engine = engineWithSectionSwitchedOn (EqSnapshot::mid1, resonator (1.0f, 0.0f, 0.0f, 0.999f, 0.2f), snapshot);

    Block impulse (2, 400);
    impulse.fill (0.0f);
    impulse.data[0][300] = impulse.data[1][300] = 1.0f;
    const auto rung = runInPlace (engine, impulse);
    ASSERT_GT (std::abs (rung.data[0].back()), 0.1f) << "the band must still ring";

    setSection (snapshot, EqSnapshot::mid1, false);
    engine.applySnapshot (sealed (snapshot));
    Block silence (2, 257);
    silence.fill (0.0f);
    runInPlace (engine, silence);

    setSection (snapshot, EqSnapshot::mid1, true);
    engine.applySnapshot (sealed (snapshot));
    const auto after = runInPlace (engine, silence);

    for (const auto& channel : after.data)
        EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), [] (float v) { return v == 0.0f; }));
}

TEST (EqEngine, SectionOnOneChannelLeavesTheOtherSilentThroughAModeChange)
{
    // A ringing band on the left only; the mode changes to mid and side, then the band goes on
    // both. Over silence the side must start from nothing: left and right stay equal.
    EqSnapshot snapshot;
    auto engine = engineWithSectionSwitchedOn (EqSnapshot::mid1, resonator (1.0f, 0.0f, 0.0f, 0.999f, 0.2f), snapshot);
    snapshot.placement[EqSnapshot::mid1] = firstChannel;
    engine.applySnapshot (sealed (snapshot));

    Block impulse (2, 400);
    impulse.fill (0.0f);
    impulse.data[0][300] = 1.0f;
    runInPlace (engine, impulse);

    snapshot.midSide = 1;
    engine.applySnapshot (sealed (snapshot));
    Block silence (2, 600);
    silence.fill (0.0f);
    runInPlace (engine, silence);

    snapshot.placement[EqSnapshot::mid1] = bothChannels;
    engine.applySnapshot (sealed (snapshot));
    const auto after = runInPlace (engine, silence);

    ASSERT_GT (std::abs (after.data[0].back()), 0.01f) << "the mid must still ring";
    EXPECT_EQ (after.data[0], after.data[1]);
}

TEST (EqEngine, AutomatedGlidesMatchTheReference)
{
    // A host riding band gains moves some coefficients a little at every block,
    // so they glide for ever and often come within reach of their targets: the
    // vector paths leave the snap test out where no coefficient can arrive.
    for (const auto instructionSet : supportedInstructionSets())
    {
        for (const int channels : { 1, 2 })
        {
            for (const int blockLength : { 64, 512, 37 })
            {
                SCOPED_TRACE (testing::Message() << nameOf (instructionSet) << ", " << channels << " channels, "
                                                 << blockLength << "-sample blocks");
                std::mt19937 random (9);
                auto snapshot = everySectionOn (random);
                snapshot.phase = 0;

                EqEngine engine;
                ASSERT_TRUE (engine.useInstructionSet (instructionSet));
                ReferenceEngine reference;

                for (int block = 0; block < 60; ++block)
                {
                    for (int section = EqSnapshot::lowShelf; section < EqSnapshot::numSections; ++section)
                    {
                        const auto wobble = 1.0e-3 * std::sin (0.3 * block + section);
                        snapshot.coefficients[(size_t) section][0] = 0.7 + wobble;
                        snapshot.coefficients[(size_t) section][1] = -0.2 + wobble * 0.5;
                        // Poles at radius 0.9: stable whatever the wobble.
                        snapshot.coefficients[(size_t) section][3] = -1.6 + wobble * (block % 3 == 0 ? 0.0 : 0.01);
                        snapshot.coefficients[(size_t) section][4] = 0.81;
                    }

                    if (block == 30)
                        snapshot.outputGain = 1.3f; // the gains glide inside the same blocks

                    engine.applySnapshot (sealed (snapshot));
                    reference.applySnapshot (sealed (snapshot));

                    Block input (channels, blockLength);
                    input.fillRandom (random);
                    ASSERT_EQ (runInPlace (engine, input).data, runInPlace (reference, input).data)
                        << "block " << block;
                }
            }
        }
    }
}

/** Names the path in the test list instead of its bytes. */
static void PrintTo (EqEngine::InstructionSet set, std::ostream* out)
{
    *out << nameOf (set);
}

/** One test per path, so the test run names each path that ran and each that could not (a
    skipped test, with the reason): a path this machine and build have must be taken, and must
    process a settled block itself. The comparisons with the reference above run on the same paths. */
class EqEnginePath : public testing::TestWithParam<EqEngine::InstructionSet>
{
};

TEST_P (EqEnginePath, RunsWhereverTheMachineHasIt)
{
    const auto set = GetParam();
    if (const auto why = whyNotRunHere (set); ! why.empty())
    {
        // A path the processor lacks must be refused, not run into an illegal instruction.
        EXPECT_FALSE (EqEngine().useInstructionSet (set)) << "the engine offers " << nameOf (set) << ", which " << why;
        GTEST_SKIP() << nameOf (set) << " not run: " << why;
    }

    // Plain left and right, and mid and side with the sections spread over mid, side and both.
    for (const auto placed : { false, true })
    {
        std::mt19937 random (3);
        auto snapshot = everySectionOn (random);
        if (placed)
            snapshot = placedOnMidSideAndBoth (snapshot);

        EqEngine engine;
        ASSERT_TRUE (engine.useInstructionSet (set))
            << "the machine has " << nameOf (set) << " but the engine refuses it";
        engine.applySnapshot (sealed (snapshot));

        std::vector<float> left (256, 0.25f), right (256, -0.25f);
        float* channels[] { left.data(), right.data() };
        engine.process (channels, channels, 2, 256);
        EXPECT_EQ (nameOf (engine.getPathOfLastBlock()), std::string (nameOf (set))) << (placed ? "placed" : "plain");
    }
}

INSTANTIATE_TEST_SUITE_P (EveryInstructionSet, EqEnginePath, testing::ValuesIn (everyInstructionSet),
                          [] (const testing::TestParamInfo<EqEngine::InstructionSet>& path) {
                              return std::string (nameOf (path.param));
                          });
