#include "ProcessorTestHelpers.h"

#include "processor/FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace testing_helpers;

namespace
{
EqSnapshot snapshotOf (RVEQAudioProcessor& processor)
{
    EqSnapshot snapshot;
    processor.buildSnapshot (snapshot);
    return snapshot;
}

void randomiseControls (RVEQAudioProcessor& processor, juce::Random& random)
{
    for (const int i : ParameterTable::controlRows)
        processor.getParameterTree()
            .getParameter (ParameterTable::entries[(size_t) i].id)
            ->setValueNotifyingHost (random.nextFloat());

    // The framework's makers are the classic designs.
    setPlainValue (processor, ParameterIds::analogMatch, 0.0f);
}
} // namespace

TEST (FilterDesign, FrequencyLimitIsFortyFivePercentOfTheRate)
{
    EXPECT_EQ (FilterDesign::frequencyLimit (44100.0), 19845.0f);
    EXPECT_EQ (FilterDesign::frequencyLimit (48000.0), 21600.0f);
    EXPECT_EQ (FilterDesign::frequencyLimit (96000.0), 43200.0f);
}

TEST (FilterDesign, MatchesTheAllocatingMakersBitForBit)
{
    juce::Random random (99);

    for (const double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        for (int setting = 0; setting < 12; ++setting)
        {
            RVEQAudioProcessor processor;
            if (setting > 0) // the first is the defaults
                randomiseControls (processor, random);
            processor.prepareToPlay (rate, 512);
            const auto snapshot = snapshotOf (processor);

            for (int section = 0; section < EqSnapshot::numSections; ++section)
            {
                const auto expected = allocatingDesign (processor, section, rate);
                ASSERT_EQ (expected->coefficients.size(), 5);
                EXPECT_EQ (std::memcmp (snapshot.coefficients[(size_t) section].data(), expected->getRawCoefficients(),
                                        5 * sizeof (double)),
                           0)
                    << "rate " << rate << " setting " << setting << " section " << section;
            }
        }
    }
}

TEST (FilterDesign, BandsAtZeroDecibelsHaveUnitMagnitude)
{
    juce::Random random (5);

    for (int trial = 0; trial < 20; ++trial)
    {
        RVEQAudioProcessor processor;
        randomiseControls (processor, random);
        for (const auto* id : ParameterIds::bandGain)
            setPlainValue (processor, id, 0.0f);

        const auto rate = trial % 2 == 0 ? 44100.0 : 96000.0;
        processor.prepareToPlay (rate, 512);
        const auto snapshot = snapshotOf (processor);

        for (size_t section = 2; section < 8; ++section)
        {
            const auto& c = snapshot.coefficients[section];
            const AllocatingCoefficients coefficients (c[0], c[1], c[2], 1.0, c[3], c[4]);

            for (const double frequency : { 20.0, 100.0, 1000.0, 5000.0, 15000.0, rate * 0.45 })
                EXPECT_NEAR (coefficients.getMagnitudeForFrequency (frequency, rate), 1.0, 1e-5)
                    << "section " << section << " at " << frequency;
        }
    }
}

TEST (FilterDesign, RebuildsAreByteIdentical)
{
    juce::Random random (8);
    RVEQAudioProcessor processor;
    randomiseControls (processor, random);
    processor.prepareToPlay (48000.0, 512);

    const auto first = snapshotOf (processor);
    const auto second = snapshotOf (processor);
    EXPECT_EQ (std::memcmp (&first, &second, sizeof (EqSnapshot)), 0);
    EXPECT_EQ (first.hash, snapshotHash (first));
}

TEST (FilterDesign, DesignsBeforePreparationUse44100)
{
    juce::Random random (13);
    RVEQAudioProcessor unprepared;
    randomiseControls (unprepared, random);
    const auto before = snapshotOf (unprepared);

    unprepared.prepareToPlay (44100.0, 512);
    const auto prepared = snapshotOf (unprepared);
    EXPECT_EQ (std::memcmp (&before, &prepared, sizeof (EqSnapshot)), 0);
}

TEST (FilterDesign, SwitchesAndGainsReachTheSnapshot)
{
    RVEQAudioProcessor processor;
    setPlainValue (processor, ParameterIds::inputGain, 6.0f);
    setPlainValue (processor, ParameterIds::outputGain, -24.0f);
    setPlainValue (processor, ParameterIds::mid2On, 1.0f);
    setPlainValue (processor, ParameterIds::phase, 1.0f);

    const auto snapshot = snapshotOf (processor);
    EXPECT_FLOAT_EQ (snapshot.inputGain, 1.9952623f);
    EXPECT_FLOAT_EQ (snapshot.outputGain, 0.063095734f);
    EXPECT_EQ (snapshot.phase, 1);
    EXPECT_EQ (snapshot.bypass, 0);
    EXPECT_EQ (snapshot.eqOn, 0);
    EXPECT_EQ (snapshot.bandOn[3], 1);
    EXPECT_EQ (snapshot.bandOn[2], 0);
}
