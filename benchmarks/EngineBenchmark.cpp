// The engine against what a JUCE developer would write (one framework filter per
// section and channel, each run over the whole block), and the whole processor.
// Prints the ratios at the end.

#include "dsp/EqEngine.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <map>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** A processor with all eight sections on at typical settings. */
std::unique_ptr<RVEQAudioProcessor> makeEverythingOnProcessor()
{
    auto processor = std::make_unique<RVEQAudioProcessor>();
    auto set = [&] (const char* id, float plain) {
        auto* parameter = processor->getParameterTree().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    };

    namespace Id = ParameterIds;
    for (const auto* id : { Id::filtersOn, Id::highPassOn, Id::lowPassOn, Id::eqOn })
        set (id, 1.0f);
    for (const auto* id : Id::bandOn)
        set (id, 1.0f);

    set (Id::highPass, 40.0f);
    set (Id::lowPass, 16000.0f);
    set (Id::lowGain, 3.0f);
    set (Id::lowMidGain, -4.0f);
    set (Id::mid1Gain, 2.5f);
    set (Id::mid2Gain, -6.0f);
    set (Id::highMidGain, 4.0f);
    set (Id::highGain, 1.5f);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

juce::AudioBuffer<float> noise (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);
    return buffer;
}

void reportPerFrame (benchmark::State& state)
{
    // Seconds per stereo frame; the console shows it with an SI prefix (n for nanoseconds).
    state.counters["per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void engineProcess (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto processor = makeEverythingOnProcessor();
    EqSnapshot snapshot;
    processor->buildSnapshot (snapshot);

    EqEngine engine;
    engine.applySnapshot (snapshot);
    const auto input = noise (blockSize);
    juce::AudioBuffer<float> output (2, blockSize);

    for (int i = 0; i < 40; ++i) // let every glide and fade settle
        engine.process (input.getArrayOfReadPointers(), output.getArrayOfWritePointers(), 2, blockSize);

    for (auto _ : state)
    {
        engine.process (input.getArrayOfReadPointers(), output.getArrayOfWritePointers(), 2, blockSize);
        benchmark::DoNotOptimize (output.getWritePointer (0));
        benchmark::ClobberMemory();
    }

    reportPerFrame (state);
}

void frameworkFilterCascade (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto processor = makeEverythingOnProcessor();
    EqSnapshot snapshot;
    processor->buildSnapshot (snapshot);

    using Filter = juce::dsp::IIR::Filter<float>;
    std::vector<Filter> filters; // channel-major: eight sections per channel

    for (int channel = 0; channel < 2; ++channel)
    {
        for (const auto& c : snapshot.coefficients)
        {
            filters.emplace_back (new juce::dsp::IIR::Coefficients<float> (c[0], c[1], c[2], 1.0f, c[3], c[4]));
            filters.back().prepare ({ sampleRate, (juce::uint32) blockSize, 1 });
        }
    }

    const auto input = noise (blockSize);
    juce::AudioBuffer<float> output (2, blockSize);

    for (auto _ : state)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            output.copyFrom (channel, 0, input, channel, 0, blockSize);
            auto block = juce::dsp::AudioBlock<float> (output).getSingleChannelBlock ((size_t) channel);

            for (int section = 0; section < EqSnapshot::numSections; ++section)
                filters[(size_t) (channel * EqSnapshot::numSections + section)].process (
                    juce::dsp::ProcessContextReplacing<float> (block));
        }

        benchmark::DoNotOptimize (output.getWritePointer (0));
        benchmark::ClobberMemory();
    }

    reportPerFrame (state);
}

void processorBlock (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    auto processor = makeEverythingOnProcessor();
    processor->addAnalyserConsumer();

    const auto input = noise (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int i = 0; i < 40; ++i)
    {
        buffer.makeCopyOf (input, true);
        processor->processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true); // processBlock works in place
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getWritePointer (0));
        benchmark::ClobberMemory();
    }

    reportPerFrame (state);
}

BENCHMARK (engineProcess);
BENCHMARK (frameworkFilterCascade);
BENCHMARK (processorBlock);

/** Keeps each benchmark's time per frame so that the ratios can be printed. */
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                nanosecondsPerFrame[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / blockSize; // default time unit is ns
    }

    std::map<std::string, double> nanosecondsPerFrame;
};
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    const auto& ns = reporter.nanosecondsPerFrame;
    if (ns.count ("engineProcess") && ns.count ("frameworkFilterCascade") && ns.count ("processorBlock"))
    {
        std::printf ("\nstereo frame, 8 sections, %d-sample blocks:\n", blockSize);
        std::printf ("  engine          %6.2f ns\n", ns.at ("engineProcess"));
        std::printf ("  JUCE cascade    %6.2f ns\n", ns.at ("frameworkFilterCascade"));
        std::printf ("  processBlock    %6.2f ns\n", ns.at ("processorBlock"));
        std::printf ("  engine / cascade        = %.3f\n", ns.at ("engineProcess") / ns.at ("frameworkFilterCascade"));
        std::printf ("  processBlock / engine   = %.3f\n", ns.at ("processorBlock") / ns.at ("engineProcess"));
    }

    benchmark::Shutdown();
    return 0;
}
