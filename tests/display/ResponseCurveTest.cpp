#include "display/ResponseCurve.h"
#include "DisplayTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

using testing_helpers::setLayout;
using testing_helpers::setPlainValue;
namespace Id = ParameterIds;

namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

/** Every section switched on at audible settings. */
const Settings everythingOn {
    { Id::filtersOn, 1 }, { Id::highPassOn, 1 },  { Id::lowPassOn, 1 }, { Id::highPass, 80 },  { Id::lowPass, 9000 },
    { Id::eqOn, 1 },      { Id::lowOn, 1 },       { Id::lowGain, 6 },   { Id::lowMidOn, 1 },   { Id::lowMidGain, -9 },
    { Id::mid1On, 1 },    { Id::mid1Gain, 4 },    { Id::mid2On, 1 },    { Id::mid2Gain, -12 }, { Id::mid2Q, 6 },
    { Id::highMidOn, 1 }, { Id::highMidGain, 8 }, { Id::highOn, 1 },    { Id::highGain, -5 },
};

/** The level the curve should show: the framework's magnitudes of the very coefficients the
    audio path runs (its settings snapshot at the prepared rate), multiplied over the given sections. */
float expectedLevel (const EqSnapshot& audio, const std::vector<int>& sections, double hz, double rate)
{
    auto m = 1.0;
    for (const auto section : sections)
    {
        const auto& c = audio.coefficients[(size_t) section];
        const juce::dsp::IIR::Coefficients<double> design ((double) c[0], (double) c[1], (double) c[2], 1.0,
                                                           (double) c[3], (double) c[4]);
        m *= design.getMagnitudeForFrequency (hz, rate);
    }
    return std::max ((float) m > 0.0f ? 20.0f * std::log10 ((float) m) : -36.0f, -36.0f);
}

void expectCurve (RVEQAudioProcessor& processor, const std::vector<int>& sections, double rate)
{
    display_testing::prepare (processor, rate);
    EqSnapshot audio {};
    processor.buildSnapshot (audio);

    const auto levels = ResponseCurve::levels (processor.getParameterTree(), rate, 0, 2);
    auto lastBelowNyquist = 0;

    for (int k = 0; k < DisplayGeometry::curvePoints; ++k)
    {
        const auto hz = (double) DisplayGeometry::curveFrequency (k);

        // Above half the rate the curve repeats its last point below it.
        if (hz > rate / 2)
        {
            ASSERT_EQ (levels[(size_t) k], levels[(size_t) lastBelowNyquist]) << k;
            continue;
        }

        lastBelowNyquist = k;
        ASSERT_FLOAT_EQ (levels[(size_t) k], expectedLevel (audio, sections, hz, rate)) << hz << " Hz";
    }
}

TEST (ResponseCurve, FollowsTheSwitchesWithTheAudioPathsDesigns)
{
    struct Case
    {
        const char* name;
        Settings changes;
        std::vector<int> sections;
    };

    const Case cases[] = {
        { "everything", {}, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { "bypass", { { Id::bypass, 1 } }, {} },
        { "filters only", { { Id::eqOn, 0 } }, { 0, 1 } },
        { "EQ only", { { Id::filtersOn, 0 } }, { 2, 3, 4, 5, 6, 7 } },
        { "both off", { { Id::eqOn, 0 }, { Id::filtersOn, 0 } }, {} },
        { "some bands off", { { Id::lowPassOn, 0 }, { Id::mid1On, 0 }, { Id::highOn, 0 } }, { 0, 2, 3, 5, 6 } },
        { "analog-matched", { { Id::analogMatch, 1 }, { Id::highFreq, 15000 }, { Id::lowPass, 18000 } },
          { 0, 1, 2, 3, 4, 5, 6, 7 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RVEQAudioProcessor processor;
        for (const auto& [id, value] : everythingOn)
            setPlainValue (processor, id, value);
        for (const auto& [id, value] : c.changes)
            setPlainValue (processor, id, value);

        expectCurve (processor, c.sections, 44100.0);

        if (c.sections.empty())
        {
            for (const auto level : ResponseCurve::levels (processor.getParameterTree(), 44100.0, 0, 2))
                ASSERT_EQ (level, 0.0f) << "a flat line at 0 dB";
        }
    }
}

TEST (ResponseCurve, DesignsStopAtTheCeilingWhileTheMarkerKeepsItsFrequency)
{
    RVEQAudioProcessor processor;
    for (const auto& [id, value] :
         Settings { { Id::eqOn, 1 }, { Id::highOn, 1 }, { Id::highFreq, 22000 }, { Id::highGain, 12 } })
        setPlainValue (processor, id, value);

    // The shelf is designed at 0.45 x 44.1 kHz = 19845 Hz, as the audio path designs it.
    expectCurve (processor, { 7 }, 44100.0);

    RVEQDisplay display (processor);
    display.setSize (1224, 242);
    EXPECT_FLOAT_EQ (display.bandPoint (5).x, 1211.0f) << "the marker sits at the right end of the axis";
    EXPECT_FLOAT_EQ (display.bandPoint (5).y, 47.0f);
}

TEST (ResponseCurve, DrawsAtTheProcessorsOwnRate)
{
    RVEQAudioProcessor processor;
    for (const auto& [id, value] : everythingOn)
        setPlainValue (processor, id, value);
    setPlainValue (processor, Id::lowPass, 14000);

    // At 32 kHz the designs use 32 kHz, as the audio does, and nothing is evaluated above 16 kHz.
    expectCurve (processor, { 0, 1, 2, 3, 4, 5, 6, 7 }, 32000.0);

    const auto at32k = ResponseCurve::levels (processor.getParameterTree(), 32000.0, 0, 2);
    const auto at44k = ResponseCurve::levels (processor.getParameterTree(), 44100.0, 0, 2);
    const auto k = 200; // about 12 kHz, where the two rates' designs differ audibly
    EXPECT_GT (std::abs (at32k[k] - at44k[k]), 0.5f);
}

TEST (ResponseCurve, EachChannelDrawsTheSectionsPlacedOnIt)
{
    // The placements choose: 0 both, 1 the first channel (left or mid), 2 the second (right or side).
    struct Case
    {
        const char* name;
        int numChannels;
        Settings changes;
        std::vector<int> first, second;
    };

    const std::vector<int> all { 0, 1, 2, 3, 4, 5, 6, 7 };
    const Case cases[] = {
        { "every placement on both", 2, {}, all, all },
        { "mid 1 on the right", 2, { { Id::mid1Placement, 2 } }, { 0, 1, 2, 3, 5, 6, 7 }, all },
        { "low cut left, high shelf right",
          2,
          { { Id::lowCutPlacement, 1 }, { Id::highPlacement, 2 } },
          { 0, 1, 2, 3, 4, 5, 6 },
          { 1, 2, 3, 4, 5, 6, 7 } },
        { "mid / side: low mid on mid",
          2,
          { { Id::stereoMode, 1 }, { Id::lowMidPlacement, 1 } },
          all,
          { 0, 1, 2, 4, 5, 6, 7 } },
        { "placed but switched out",
          2,
          { { Id::mid1Placement, 2 }, { Id::mid1On, 0 } },
          { 0, 1, 2, 3, 5, 6, 7 },
          { 0, 1, 2, 3, 5, 6, 7 } },
        { "placed while bypassed", 2, { { Id::bypass, 1 }, { Id::mid1Placement, 2 } }, {}, {} },
        { "mono ignores placement",
          1,
          { { Id::stereoMode, 1 }, { Id::lowCutPlacement, 1 }, { Id::mid1Placement, 2 } },
          all,
          all },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RVEQAudioProcessor processor;
        ASSERT_TRUE (setLayout (processor, c.numChannels));
        for (const auto& [id, value] : everythingOn)
            setPlainValue (processor, id, value);
        for (const auto& [id, value] : c.changes)
            setPlainValue (processor, id, value);

        const auto& tree = processor.getParameterTree();
        EXPECT_EQ (ResponseCurve::sectionsOn (tree, 0, c.numChannels), c.first);
        EXPECT_EQ (ResponseCurve::sectionsOn (tree, 1, c.numChannels), c.second);
        EXPECT_EQ (ResponseCurve::channelsDiffer (tree, c.numChannels), c.first != c.second);

        // The audio path is told the same: what its settings switch in and place on each channel.
        display_testing::prepare (processor, 44100.0);
        EqSnapshot audio {};
        processor.buildSnapshot (audio);
        for (int channel = 0; channel < 2; ++channel)
        {
            std::vector<int> heard;
            for (int section = 0; section < EqSnapshot::numSections && audio.bypass == 0; ++section)
                if (isSectionOn (sectionSwitches (audio), section)
                    && isPlacedOn (audio.placement[(size_t) section], channel))
                    heard.push_back (section);
            EXPECT_EQ (heard, channel == 0 ? c.first : c.second) << "channel " << channel;
        }

        // Each channel's curve is the product of its own sections' designs.
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto levels = ResponseCurve::levels (tree, 44100.0, channel, c.numChannels);
            for (const auto k : { 20, 122, 180 }) // about 38 Hz, 1 kHz and 6.3 kHz
            {
                const auto hz = (double) DisplayGeometry::curveFrequency (k);
                EXPECT_FLOAT_EQ (levels[(size_t) k],
                                 expectedLevel (audio, channel == 0 ? c.first : c.second, hz, 44100.0))
                    << "channel " << channel << " at " << hz << " Hz";
            }
        }
    }
}

TEST (ResponseCurve, ABandOnTheSecondChannelIsMissingFromTheFirstsCurve)
{
    // Mid 1 alone, +12 dB at 1 kHz, placed on the right (or side): flat on the left.
    RVEQAudioProcessor processor;
    for (const auto& [id, value] : Settings { { Id::eqOn, 1 },
                                              { Id::mid1On, 1 },
                                              { Id::mid1Freq, 1000 },
                                              { Id::mid1Gain, 12 },
                                              { Id::mid1Placement, 2 } })
        setPlainValue (processor, id, value);

    const auto& tree = processor.getParameterTree();
    const auto k = (size_t) 122; // the curve point nearest 1 kHz
    ASSERT_NEAR (DisplayGeometry::curveFrequency ((int) k), 1000.0f, 20.0f);

    EXPECT_NEAR (ResponseCurve::levels (tree, 44100.0, 0, 2)[k], 0.0f, 1.0e-4f);
    EXPECT_NEAR (ResponseCurve::levels (tree, 44100.0, 1, 2)[k], 12.0f, 0.1f);
    EXPECT_NEAR (ResponseCurve::levels (tree, 44100.0, 0, 1)[k], 12.0f, 0.1f) << "a mono instance hears it";
}
} // namespace
