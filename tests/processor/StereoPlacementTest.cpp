/*
 * Checks how each EQ band's stereo placement and the stereo mode shape the processor's two
 * channels. Fresh instances are prepared at 48 kHz in 256-sample blocks, Mid 1 is set by placeBand
 * before any audio, and run feeds both channels from functions of the sample index. The results
 * are compared with other instances, with a double-precision reference filter, or with the input
 * itself. Later tests switch settings under a tone, save and restore state with and without the
 * placement entries, and run a mono layout.
 */
#include "ProcessorTestHelpers.h"

#include "processor/FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace testing_helpers;
namespace Id = ParameterIds;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

enum Placement
{
    both = 0,
    first = 1,
    second = 2
};

/** Mid 1 at +9 dB, 1 kHz, Q 1, placed as asked; the mode as asked. Set before the first block,
    so that it applies at once. */
void placeBand (RVEQAudioProcessor& processor, int placement, bool midSide, bool matched = false)
{
    setPlainValue (processor, Id::eqOn, 1.0f);
    setPlainValue (processor, Id::mid1On, 1.0f);
    setPlainValue (processor, Id::mid1Freq, 1000.0f);
    setPlainValue (processor, Id::mid1Gain, 9.0f);
    setPlainValue (processor, Id::mid1Q, 1.0f);
    setPlainValue (processor, Id::mid1Placement, (float) placement);
    setPlainValue (processor, Id::stereoMode, midSide ? 1.0f : 0.0f);
    setPlainValue (processor, Id::analogMatch, matched ? 1.0f : 0.0f);
}

/** Two channels of a signal made by `left` and `right` of the sample index, through the
    processor block by block. */
std::array<std::vector<float>, 2> run (RVEQAudioProcessor& processor, int numBlocks,
                                       const std::function<float (int)>& left, const std::function<float (int)>& right,
                                       int firstSample = 0)
{
    std::array<std::vector<float>, 2> out;
    // One buffer serves every block; each block overwrites all of its samples before processing.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < numBlocks; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // The index runs on across blocks, so the input is one continuous signal; firstSample
            // lets a later run pick up where an earlier one on the same instance stopped.
            const auto n = firstSample + block * blockSize + i;
            buffer.setSample (0, i, left (n));
            buffer.setSample (1, i, right (n));
        }

        // Processing is in place, so each block's output is copied out before the next block
        // refills the buffer.
        processor.processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            out[(size_t) c].insert (out[(size_t) c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + blockSize);
    }

    return out;
}

std::unique_ptr<RVEQAudioProcessor> stereoInstance()
{
    auto processor = std::make_unique<RVEQAudioProcessor>();
    // Prepared before any block; the bus layout is left as constructed.
    processor->prepareToPlay (rate, blockSize);
    return processor;
}

float noise (int n)
{
    // A fixed broadband signal: white noise from a small hash of the index.
    auto x = (std::uint32_t) n * 2654435761u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    // Keeps the low 16 bits, 0 to 65535, and maps them to about ±0.25: 0 gives -0.25, 32768 gives
    // 0, and 65535 gives just under 0.25.
    return ((float) (x & 0xffff) / 32768.0f - 1.0f) * 0.25f;
}
} // namespace

TEST (StereoPlacement, MidAndSideBandsOnMonoAndOnOppositeMaterial)
{
    // L = R is mono material in a stereo track: its side is silence. L = -R has no mid.
    struct Case
    {
        const char* name;
        float rightSign;
        int placement;   // in Mid/Side
        bool changesNothing; // else: sounds as the band on both channels in Left/Right
    };
    // The side of L = R is zero and the mid of L = -R is zero, so those bands have nothing to
    // filter. For L = R = x, mid is x, side is 0, and the decode gives the filtered x on both
    // channels. For L = -R, the filtered side decodes to f(x) and -f(x), which is f applied to
    // each channel by linearity.
    const Case cases[] {
        { "side band, L = R", 1.0f, second, true },
        { "mid band, L = R", 1.0f, first, false },
        { "mid band, L = -R", -1.0f, first, true },
        { "side band, L = -R", -1.0f, second, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto placed = stereoInstance();
        placeBand (*placed, c.placement, true);
        auto compared = stereoInstance();
        if (! c.changesNothing)
            placeBand (*compared, both, false);

        const auto right = [&c] (int n) { return c.rightSign * noise (n); };
        const auto out = run (*placed, 8, noise, right);
        const auto expected = run (*compared, 8, noise, right);

        // The comparison is exact, so the placed instance must match bit for bit, not just within
        // a tolerance.
        for (size_t ch = 0; ch < 2; ++ch)
            ASSERT_EQ (out[ch], expected[ch]) << "channel " << ch;

        if (c.changesNothing)
        {
            for (size_t i = 0; i < out[0].size(); ++i)
                ASSERT_EQ (out[0][i], noise ((int) i)) << "the input itself, sample " << i;
        }
    }
}

TEST (StereoPlacement, EachPlacementInEachModeFiltersWhatItShould)
{
    // A plain reference: encode (or not), the band's own design on the chosen channels in double,
    // decode, each step as written down.
    for (const auto matched : { false, true })
        for (const auto midSide : { false, true })
            for (const auto placement : { both, first, second })
            {
                SCOPED_TRACE (juce::String (matched ? "matched" : "classic") + (midSide ? " M/S" : " L/R")
                              + " placement " + juce::String (placement));
                auto processor = stereoInstance();
                placeBand (*processor, placement, midSide, matched);

                // The right channel mixes shifted noise with the left's own noise, so L and R are
                // related but distinct, and both mid and side carry signal.
                const auto right = [] (int n) { return 0.6f * noise (n + 7919) - 0.3f * noise (n); };
                const auto out = run (*processor, 6, noise, right);

                // The five coefficients are used below as b0, b1, b2, a1, a2 of a normalised
                // biquad in transposed direct form II, with its own two-value state z for each
                // channel.
                const auto co = FilterDesign::designSection (EqSnapshot::mid1, rate, 1000.0f, 1.0f,
                                                             FilterDesign::decibelsToGain (9.0f), matched);
                double z[2][2] {};
                double worst = 0.0;
                for (int n = 0; n < (int) out[0].size(); ++n)
                {
                    double a = noise (n), b = right (n);
                    if (midSide)
                    {
                        const double m = (a + b) / 2.0, s = (a - b) / 2.0;
                        a = m;
                        b = s;
                    }

                    double* v[2] { &a, &b };
                    for (int c = 0; c < 2; ++c)
                    {
                        // A channel that is not placed passes through unchanged, and its filter
                        // state stays at zero.
                        if (placement != both && placement != c + 1)
                            continue;
                        const auto x = *v[c];
                        const auto y = co[0] * x + z[c][0];
                        z[c][0] = co[1] * x - co[3] * y + z[c][1];
                        z[c][1] = co[2] * x - co[4] * y;
                        *v[c] = y;
                    }

                    const auto l = midSide ? a + b : a;
                    const auto r = midSide ? a - b : b;
                    worst = std::max ({ worst, std::abs (out[0][(size_t) n] - l), std::abs (out[1][(size_t) n] - r) });
                }

                // The tolerance allows for the processor's float arithmetic drifting from the
                // double reference over 1536 samples.
                EXPECT_LT (worst, 1.0e-6);
            }
}

TEST (StereoPlacement, SwitchingModeOrPlacementUnderAToneIsClickFree)
{
    // One instance switches at a block's start; two others keep the settings before and after.
    // Spliced together at the switch, those two show the jump a switch at once would make.
    struct Case
    {
        const char* name;
        std::function<void (RVEQAudioProcessor&)> before, after;
    };
    const Case cases[] {
        { "placement both to right", [] (auto& p) { placeBand (p, both, false); },
          [] (auto& p) { placeBand (p, second, false); } },
        { "placement mid to side", [] (auto& p) { placeBand (p, first, true); },
          [] (auto& p) { placeBand (p, second, true); } },
        { "mode left to mid", [] (auto& p) { placeBand (p, first, false); }, [] (auto& p) { placeBand (p, first, true); } },
        { "mode mid/side to left/right", [] (auto& p) { placeBand (p, second, true); },
          [] (auto& p) { placeBand (p, second, false); } },
    };

    // Both tones sit at the band's 1 kHz centre, so a change of placement or mode moves the level
    // a lot. Their different amplitudes and the 1-radian phase offset give both mid and side a
    // nonzero signal.
    const auto left = [] (int n) { return 0.4f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * n / rate); };
    const auto right = [] (int n) {
        return 0.2f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * n / rate + 1.0);
    };
    // Finds the largest absolute second difference. A smooth 1 kHz sine of amplitude A gives about
    // A × (2π/48)², roughly 0.0069 for 0.4, while a step or a kink spikes well above that.
    const auto roughness = [] (const std::vector<float>& y, size_t from, size_t to) {
        auto largest = 0.0f;
        // Stops one short of each end so that both neighbours exist: from 0 to 4 checks i = 1 and
        // 2.
        for (auto i = from + 1; i + 1 < to; ++i)
            largest = std::max (largest, std::abs (y[i + 1] - 2.0f * y[i] + y[i - 1]));
        return largest;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto switching = stereoInstance(), before = stereoInstance(), after = stereoInstance();
        c.before (*switching);
        c.before (*before);
        c.after (*after);

        // 5120 samples of settling let every filter reach its steady state before the switch.
        constexpr int settleBlocks = 20, blocks = 8;
        run (*switching, settleBlocks, left, right);
        run (*before, settleBlocks, left, right);
        run (*after, settleBlocks, left, right);

        // Applied between runs, so the switch falls exactly at the start of the next block.
        c.after (*switching);
        const auto first = settleBlocks * blockSize;
        const auto out = run (*switching, blocks, left, right, first);
        const auto outBefore = run (*before, blocks, left, right, first);
        const auto outAfter = run (*after, blocks, left, right, first);

        auto checked = 0;
        for (size_t ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE ("channel " + juce::String ((int) ch));
            const auto steady = std::max (roughness (outBefore[ch], 0, out[ch].size()), roughness (outAfter[ch], 0, out[ch].size()));
            // The splice keeps sample 0 from the old settings and takes the rest from the new
            // ones, so the step sits between samples 0 and 1, where roughness over 0 to 4 sees it.
            auto splice = outBefore[ch];
            std::copy (outAfter[ch].begin() + 1, outAfter[ch].end(), splice.begin() + 1);
            const auto jump = roughness (splice, 0, 4);
            // A splice that jumps less than twice the steady level means the switch barely changes
            // this channel, so it proves nothing about clicks here.
            if (jump < 2.0f * steady)
                continue; // this channel does not change audibly here

            ++checked;
            // The switching output must stay nearly as smooth as either steady output throughout,
            // so the change has to glide rather than step.
            EXPECT_LT (roughness (out[ch], 0, out[ch].size()), 1.2f * steady) << "a jump would reach " << jump;
            // The glide must end within the 2048 samples: the last 64 must match the instance that
            // always had the new settings.
            for (size_t i = out[ch].size() - 64; i < out[ch].size(); ++i)
                ASSERT_NEAR (out[ch][i], outAfter[ch][i], 1.0e-4f) << "arrived, sample " << i;
        }
        // Each case must show an audible change on at least one channel; otherwise the smoothness
        // check would pass vacuously.
        EXPECT_GT (checked, 0) << "the switch must change the sound for the test to mean anything";
    }
}

TEST (StereoPlacement, OldStatesRestoreWithTheDefaultsAndPlacementsRoundTrip)
{
    RVEQAudioProcessor placed;
    setPlainValue (placed, Id::stereoMode, 1.0f);
    // Cycling k % 3 gives the placements nondefault values, so the round trip checks more than the
    // defaults.
    for (size_t k = 0; k < Id::placement.size(); ++k)
        setPlainValue (placed, Id::placement[k], (float) (k % 3));

    RVEQAudioProcessor copy;
    restoreState (copy, saveState (placed));
    EXPECT_EQ (allPlainValues (copy), allPlainValues (placed));

    // A state from before placement names none of them: they return to both, and the mode to
    // left/right.
    auto xml = juce::AudioProcessor::getXmlFromBinary (saveState (placed).getData(), (int) saveState (placed).getSize());
    ASSERT_NE (xml, nullptr);
    // Deleting the mode's and each placement's child element by its id attribute builds a state
    // without those entries.
    for (const auto* id : { Id::stereoMode, Id::lowCutPlacement, Id::highCutPlacement, Id::lowPlacement,
                            Id::lowMidPlacement, Id::mid1Placement, Id::mid2Placement, Id::highMidPlacement,
                            Id::highPlacement })
        xml->removeChildElement (xml->getChildByAttribute ("id", id), true);
    juce::MemoryBlock old;
    juce::AudioProcessor::copyXmlToBinary (*xml, old);
    RVEQAudioProcessor reopened; // as a host opens a session: a fresh instance, then its state
    restoreState (reopened, old);

    // The fresh instance must end up in left/right mode with every band on both channels.
    EXPECT_EQ (plainValue (reopened, Id::stereoMode), 0.0f);
    for (const auto* id : Id::placement)
        EXPECT_EQ (plainValue (reopened, id), 0.0f) << id;
}

TEST (StereoPlacement, AMonoInstanceIgnoresModeAndPlacement)
{
    RVEQAudioProcessor mono, plain;
    for (auto* processor : { &mono, &plain })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::mono());
        // The mono layout must be accepted, or the comparison below would not be a mono one.
        ASSERT_TRUE (processor->setBusesLayout (layout));
        processor->prepareToPlay (rate, blockSize);
    }
    // A side band in Mid/Side against a plain band on both in Left/Right: with one channel, both
    // must filter it the same way, bit for bit.
    placeBand (mono, second, true);
    placeBand (plain, both, false);

    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        juce::AudioBuffer<float> a (1, blockSize), b (1, blockSize);
        for (int i = 0; i < blockSize; ++i)
            a.setSample (0, i, noise (block * blockSize + i));
        // Both instances get identical input for each block, so any difference comes from the
        // settings alone.
        b.makeCopyOf (a);
        mono.processBlock (a, midi);
        plain.processBlock (b, midi);
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << "block " << block << " sample " << i;
    }
}
