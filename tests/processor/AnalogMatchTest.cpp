#include "ProcessorTestHelpers.h"

#include "dsp/EngineTestHelpers.h"
#include "dsp/EqEngine.h"
#include "dsp/ReferenceEngine.h"
#include "processor/MatchedDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace testing_helpers;
namespace Id = ParameterIds;

namespace
{
/** Sections at the top of the band, where the two designs differ most. */
void setHighEnd (RVEQAudioProcessor& processor)
{
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { Id::eqOn, 1.0f },
             { Id::mid2On, 1.0f },
             { Id::mid2Freq, 12000.0f },
             { Id::mid2Gain, -12.0f },
             { Id::mid2Q, 4.0f },
             { Id::highOn, 1.0f },
             { Id::highFreq, 14000.0f },
             { Id::highGain, 12.0f },
             { Id::filtersOn, 1.0f },
             { Id::lowPassOn, 1.0f },
             { Id::lowPass, 16000.0f },
         })
        setPlainValue (processor, id, value);
}

EqSnapshot snapshotOf (RVEQAudioProcessor& processor)
{
    EqSnapshot snapshot;
    processor.buildSnapshot (snapshot);
    return snapshot;
}

/** A 15 kHz tone through the processor, one channel of each block kept. */
std::vector<float> processTone (RVEQAudioProcessor& processor, int blocks, int blockSize, double& phase)
{
    std::vector<float> output;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < blocks; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto sample = 0.25f * (float) std::sin (phase);
            phase += juce::MathConstants<double>::twoPi * 15000.0 / 44100.0;
            buffer.setSample (0, i, sample);
            buffer.setSample (1, i, sample);
        }

        processor.processBlock (buffer, midi);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    return output;
}
} // namespace

TEST (AnalogMatch, OnDesignsEverySectionWithTheMatchedDesigns)
{
    juce::Random random (25);

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        RVEQAudioProcessor processor;
        for (const int row : ParameterTable::controlRows)
            processor.getParameterTree()
                .getParameter (ParameterTable::entries[(size_t) row].id)
                ->setValueNotifyingHost (random.nextFloat());
        setPlainValue (processor, Id::analogMatch, 1.0f);
        processor.prepareToPlay (rate, 512);

        const auto snapshot = snapshotOf (processor);
        for (int section = 0; section < EqSnapshot::numSections; ++section)
        {
            const auto inputs = FilterDesign::readSectionInputs (processor.getParameterTree(), section);
            const auto expected = MatchedDesign::designSection (
                section, rate, std::min (FilterDesign::frequencyLimit (rate), inputs.frequency), inputs.q,
                inputs.gainFactor);
            EXPECT_EQ (snapshot.coefficients[(size_t) section], expected) << "rate " << rate << " section " << section;
        }
    }
}

TEST (AnalogMatch, SwitchingGlidesWithoutAClick)
{
    // Three instances hear the same tone: one switches the mode on at a block's start, the
    // others stay classic or matched. A click would move the first at once by a good part of
    // the distance between the two; a glide starts at 1 % of it per sample.
    RVEQAudioProcessor switching, classic, matched;
    for (auto* processor : { &switching, &classic, &matched })
    {
        setHighEnd (*processor);
        processor->prepareToPlay (44100.0, 256);
    }
    setPlainValue (matched, Id::analogMatch, 1.0f);

    double phases[3] {};
    const auto settle = [&] (int blocks) {
        processTone (switching, blocks, 256, phases[0]);
        processTone (classic, blocks, 256, phases[1]);
        processTone (matched, blocks, 256, phases[2]);
    };
    settle (40);

    setPlainValue (switching, Id::analogMatch, 1.0f);
    const auto outSwitching = processTone (switching, 8, 256, phases[0]);
    const auto outClassic = processTone (classic, 8, 256, phases[1]);
    const auto outMatched = processTone (matched, 8, 256, phases[2]);

    auto distance = 0.0f;
    for (size_t i = 0; i < 64; ++i)
        distance = std::max (distance, std::abs (outMatched[i] - outClassic[i]));
    ASSERT_GT (distance, 0.05f) << "the two designs must differ audibly here for the test to mean anything";

    auto jump = 0.0f; // what the first samples would show if the designs were swapped at once
    for (size_t i = 0; i < 4; ++i)
    {
        jump = std::max (jump, std::abs (outMatched[i] - outClassic[i]));
        EXPECT_LT (std::abs (outSwitching[i] - outClassic[i]), 0.1f * distance) << "sample " << i;
    }
    ASSERT_GT (jump, 0.3f * distance);

    // And it arrives: by the end the switching instance sounds as the matched one.
    for (size_t i = outSwitching.size() - 64; i < outSwitching.size(); ++i)
        EXPECT_NEAR (outSwitching[i], outMatched[i], 1e-3f * distance) << "sample " << i;
}

TEST (AnalogMatch, EnginePathsMatchTheReferenceOnTheMatchedDesigns)
{
    // The matched designs put poles and zeros closer to the top of the band than the classic
    // ones: every path must still match the plain reference bit for bit, while the mode and the
    // settings change between blocks.
    using namespace engine_testing;

    for (const auto set : { EqEngine::InstructionSet::scalar, EqEngine::InstructionSet::sse2,
                            EqEngine::InstructionSet::avx2, EqEngine::InstructionSet::avx512 })
    {
        EqEngine engine;
        if (! engine.useInstructionSet (set))
            continue;

        SCOPED_TRACE ((int) set);
        ReferenceEngine reference;
        RVEQAudioProcessor processor;
        setHighEnd (processor);
        for (const auto* id : Id::bandOn)
            setPlainValue (processor, id, 1.0f);
        setPlainValue (processor, Id::highPassOn, 1.0f);
        processor.prepareToPlay (44100.0, 512);

        std::mt19937 random (2512);
        juce::Random values (7);
        for (int round = 0; round < 60; ++round)
        {
            if (round % 3 == 0)
                setPlainValue (processor, Id::analogMatch, round % 2 == 0 ? 1.0f : 0.0f);
            if (round % 5 == 0)
                for (const auto* id : { Id::mid1Freq, Id::highMidFreq, Id::highFreq, Id::lowPass, Id::highMidQ })
                    processor.getParameterTree().getParameter (id)->setValueNotifyingHost (values.nextFloat());

            const auto snapshot = snapshotOf (processor);
            engine.applySnapshot (snapshot);
            reference.applySnapshot (snapshot);

            Block input (2, 300 + 37 * (round % 7));
            input.fillRandom (random);
            const auto fromEngine = runInPlace (engine, input);
            const auto fromReference = runInPlace (reference, input);

            for (size_t c = 0; c < 2; ++c)
                ASSERT_EQ (std::memcmp (fromEngine.data[c].data(), fromReference.data[c].data(),
                                        sizeof (float) * fromEngine.data[c].size()),
                           0)
                    << "round " << round << " channel " << c;
        }
    }
}

TEST (AnalogMatch, AStateFromBeforeTheSwitchRestoresTheClassicSound)
{
    // A session saved before the switch existed names no analogMatch: it restores with the
    // classic designs and sounds as it did.
    RVEQAudioProcessor source;
    setHighEnd (source);
    const auto saved = saveState (source);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);

    const auto before = xml->getNumChildElements();
    for (auto* child = xml->getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (child->getStringAttribute ("id") == Id::analogMatch)
        {
            xml->removeChildElement (child, true);
            break;
        }
    }
    ASSERT_EQ (xml->getNumChildElements(), before - 1);

    juce::MemoryBlock older;
    juce::AudioProcessor::copyXmlToBinary (*xml, older);

    RVEQAudioProcessor fresh;
    restoreState (fresh, older);
    EXPECT_EQ (plainValue (fresh, Id::analogMatch), 0.0f);

    RVEQAudioProcessor reference;
    setHighEnd (reference);
    for (auto* processor : { &fresh, &reference })
        processor->prepareToPlay (44100.0, 256);

    double phases[2] {};
    EXPECT_EQ (processTone (fresh, 20, 256, phases[0]), processTone (reference, 20, 256, phases[1]));
}
