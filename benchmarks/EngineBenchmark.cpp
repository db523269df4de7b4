// The engine against what a JUCE developer would write (one framework filter per
// section and channel, each run over the whole block), and the whole processor,
// in the states a host puts them in: settled or automated, all sections or a
// few, long or short blocks, stereo or mono. Prints a table of ratios at the end.

#include "dsp/EqEngine.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>

namespace
{
constexpr double sampleRate = 48000.0;
namespace Id = ParameterIds;

/** One state a host can put the equaliser in. */
struct Scenario
{
    std::string name;
    int numChannels;
    int blockSize;
    bool allSections;   // otherwise three: low cut, mid 1, high shelf
    int automatedBands; // band gains the host moves at every block (0 = settled)
    bool placed = false; // mid/side, the sections spread over mid, side and both
};

const std::vector<Scenario>& scenarios()
{
    static const std::vector<Scenario> list {
        { "8 on, settled, 512", 2, 512, true, 0 },        { "8 on, settled, 64", 2, 64, true, 0 },
        { "3 on, settled, 512", 2, 512, false, 0 },       { "3 on, settled, 64", 2, 64, false, 0 },
        { "8 on, 1 automated, 512", 2, 512, true, 1 },    { "8 on, 6 automated, 512", 2, 512, true, 6 },
        { "8 on, 6 automated, 64", 2, 64, true, 6 },      { "mono, 8 on, settled, 512", 1, 512, true, 0 },
        { "mono, 3 on, settled, 512", 1, 512, false, 0 }, { "mono, 8 on, 6 automated, 512", 1, 512, true, 6 },
        { "M/S placed, 8 on, settled, 512", 2, 512, true, 0, true },
        { "M/S placed, 8 on, 6 automated, 512", 2, 512, true, 6, true },
    };
    return list;
}

void setPlain (RVEQAudioProcessor& processor, const char* id, float plain)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

/** Typical gains, so that every band does something. */
constexpr float bandGains[] = { 3.0f, -4.0f, 2.5f, -6.0f, 4.0f, 1.5f };

/** A processor in the scenario's settled state. */
std::unique_ptr<RVEQAudioProcessor> makeProcessor (const Scenario& scenario)
{
    auto processor = std::make_unique<RVEQAudioProcessor>();
    processor->setPlayConfigDetails (scenario.numChannels, scenario.numChannels, sampleRate, scenario.blockSize);

    for (const auto* id : { Id::filtersOn, Id::highPassOn, Id::eqOn })
        setPlain (*processor, id, 1.0f);

    if (scenario.allSections)
    {
        setPlain (*processor, Id::lowPassOn, 1.0f);
        for (const auto* id : Id::bandOn)
            setPlain (*processor, id, 1.0f);
    }
    else
    {
        setPlain (*processor, Id::mid1On, 1.0f);
        setPlain (*processor, Id::highOn, 1.0f);
    }

    if (scenario.placed)
    {
        // Low cut on the side, high cut on both, the bands alternating mid, side and both.
        setPlain (*processor, Id::stereoMode, 1.0f);
        for (size_t k = 0; k < Id::placement.size(); ++k)
            setPlain (*processor, Id::placement[k], (float) ((k + 2) % 3));
    }

    setPlain (*processor, Id::highPass, 40.0f);
    setPlain (*processor, Id::lowPass, 16000.0f);
    for (size_t band = 0; band < Id::bandGain.size(); ++band)
        setPlain (*processor, Id::bandGain[band], bandGains[band]);

    processor->prepareToPlay (sampleRate, scenario.blockSize);
    return processor;
}

/** Moves the automated band gains to the value for the given block, as a host's automation would. */
void automate (RVEQAudioProcessor& processor, const Scenario& scenario, std::int64_t block)
{
    for (int band = 0; band < scenario.automatedBands; ++band)
        setPlain (processor, Id::bandGain[(size_t) band],
                  bandGains[band] + 3.0f * (float) std::sin (0.05 * (double) block + band));
}

juce::AudioBuffer<float> noise (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (1);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);
    return buffer;
}

void reportPerFrame (benchmark::State& state, int blockSize)
{
    // Seconds per frame; the console shows it with an SI prefix (n for nanoseconds).
    state.counters["per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void engineProcess (benchmark::State& state, const Scenario& scenario, EqEngine::InstructionSet instructionSet)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto processor = makeProcessor (scenario);

    // Snapshots for a cycle of automated blocks, built beforehand: this measures the engine alone.
    std::vector<EqSnapshot> snapshots (scenario.automatedBands > 0 ? 128 : 1);
    for (size_t i = 0; i < snapshots.size(); ++i)
    {
        automate (*processor, scenario, (std::int64_t) i);
        processor->buildSnapshot (snapshots[i]);
    }

    EqEngine engine;
    engine.useInstructionSet (instructionSet);
    const auto input = noise (scenario.numChannels, scenario.blockSize);
    juce::AudioBuffer<float> output (scenario.numChannels, scenario.blockSize);
    std::size_t next = 0;

    auto runBlock = [&] {
        engine.applySnapshot (snapshots[next]);
        next = (next + 1) % snapshots.size();
        engine.process (input.getArrayOfReadPointers(), output.getArrayOfWritePointers(), scenario.numChannels,
                        scenario.blockSize);
    };

    for (int i = 0; i < 200; ++i) // past every fade, and well into the automation
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize (output.getWritePointer (0));
        benchmark::ClobberMemory();
    }

    reportPerFrame (state, scenario.blockSize);
}

void frameworkFilterCascade (benchmark::State& state, const Scenario& scenario)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto processor = makeProcessor (scenario);
    EqSnapshot snapshot;
    processor->buildSnapshot (snapshot);

    const std::vector<int> sections =
        scenario.allSections ? std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 }
                             : std::vector<int> { EqSnapshot::lowCut, EqSnapshot::mid1, EqSnapshot::highShelf };

    // The cascade a JUCE developer would write: single precision, nothing smoothed.
    using Filter = juce::dsp::IIR::Filter<float>;
    std::vector<Filter> filters; // channel-major

    for (int channel = 0; channel < scenario.numChannels; ++channel)
    {
        for (const auto section : sections)
        {
            const auto& c = snapshot.coefficients[(size_t) section];
            filters.emplace_back (new juce::dsp::IIR::Coefficients<float> ((float) c[0], (float) c[1], (float) c[2],
                                                                           1.0f, (float) c[3], (float) c[4]));
            filters.back().prepare ({ sampleRate, (juce::uint32) scenario.blockSize, 1 });
        }
    }

    const auto input = noise (scenario.numChannels, scenario.blockSize);
    juce::AudioBuffer<float> output (scenario.numChannels, scenario.blockSize);

    for (auto _ : state)
    {
        for (int channel = 0; channel < scenario.numChannels; ++channel)
        {
            output.copyFrom (channel, 0, input, channel, 0, scenario.blockSize);
            auto block = juce::dsp::AudioBlock<float> (output).getSingleChannelBlock ((size_t) channel);

            for (size_t s = 0; s < sections.size(); ++s)
                filters[(size_t) channel * sections.size() + s].process (
                    juce::dsp::ProcessContextReplacing<float> (block));
        }

        benchmark::DoNotOptimize (output.getWritePointer (0));
        benchmark::ClobberMemory();
    }

    reportPerFrame (state, scenario.blockSize);
}

void processorBlock (benchmark::State& state, const Scenario& scenario)
{
    const juce::ScopedNoDenormals noDenormals;
    auto processor = makeProcessor (scenario);
    processor->addAnalyserConsumer();

    const auto input = noise (scenario.numChannels, scenario.blockSize);
    juce::AudioBuffer<float> buffer (scenario.numChannels, scenario.blockSize);
    juce::MidiBuffer midi;
    std::int64_t block = 0;

    auto runBlock = [&] {
        automate (*processor, scenario, block++);
        buffer.makeCopyOf (input, true); // processBlock works in place
        processor->processBlock (buffer, midi);
    };

    for (int i = 0; i < 200; ++i)
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize (buffer.getWritePointer (0));
        benchmark::ClobberMemory();
    }

    reportPerFrame (state, scenario.blockSize);
}

/** The per-block work around the engine, one part at a time, in nanoseconds per block. */
void perBlockParts (benchmark::State& state, int part)
{
    const Scenario scenario { "parts", 2, 64, true, 6 };
    auto processor = makeProcessor (scenario);
    std::int64_t block = 0;
    EqSnapshot snapshot;

    for (auto _ : state)
    {
        switch (part)
        {
            case 0: // the host's automation of six band gains
                automate (*processor, scenario, block++);
                break;
            case 1: // reading the parameters and designing the six moving bands
                automate (*processor, scenario, block++);
                processor->buildSnapshot (snapshot);
                break;
            default: // the check every changed snapshot gets, on its way into the engine
                benchmark::DoNotOptimize (snapshotHash (snapshot));
                break;
        }

        benchmark::DoNotOptimize (snapshot);
        benchmark::ClobberMemory();
    }
}

/** Keeps each benchmark's time per frame so that the ratios can be printed. */
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        // With --benchmark_repetitions, the median stands for the benchmark.
        for (const auto& run : runs)
        {
            const auto usable = (run.run_type == Run::RT_Iteration && run.iterations > 0)
                                || (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median");

            if (usable && run.counters.count ("per_frame") > 0)
                nanosecondsPerFrame[run.run_name.function_name] = run.counters.at ("per_frame").value * 1.0e9;

            // The section designs (DesignBenchmark.cpp), per iteration.
            if (usable && run.run_name.function_name.rfind ("design/", 0) == 0)
                nanosecondsPerIteration[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
    }

    std::map<std::string, double> nanosecondsPerFrame;
    std::map<std::string, double> nanosecondsPerIteration;
};

std::string cascadeFor (const Scenario& s)
{
    // The framework filter does not glide: automation costs it nothing.
    return "cascade/" + std::to_string (s.numChannels) + "ch/" + std::to_string (s.blockSize) + "/"
           + (s.allSections ? "8" : "3");
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    using Set = EqEngine::InstructionSet;
    const auto best = EqEngine::bestInstructionSet();
    const std::pair<Set, const char*> slowerPaths[] = { { Set::scalar, "scalar" },
                                                        { Set::sse2, "sse2" },
                                                        { Set::avx2, "avx2" } };

    std::map<std::string, bool> cascades;
    for (const auto& s : scenarios())
    {
        benchmark::RegisterBenchmark (("engine/" + s.name).c_str(), engineProcess, s, best);

        // The paths the fastest one replaces, for comparison.
        if (s.blockSize == 512)
            for (const auto& [set, name] : slowerPaths)
                if (set < best)
                    benchmark::RegisterBenchmark (("engine[" + std::string (name) + "]/" + s.name).c_str(),
                                                  engineProcess, s, set);
        benchmark::RegisterBenchmark (("processBlock/" + s.name).c_str(), processorBlock, s);

        if (! cascades[cascadeFor (s)])
        {
            cascades[cascadeFor (s)] = true;
            benchmark::RegisterBenchmark (cascadeFor (s).c_str(), frameworkFilterCascade, s);
        }
    }

    benchmark::RegisterBenchmark ("perBlock/automate six band gains", perBlockParts, 0);
    benchmark::RegisterBenchmark ("perBlock/automate six band gains and buildSnapshot", perBlockParts, 1);
    benchmark::RegisterBenchmark ("perBlock/snapshotHash", perBlockParts, 2);

    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    const auto& ns = reporter.nanosecondsPerFrame;
    auto find = [&] (const std::string& name) { return ns.count (name) ? ns.at (name) : std::nan (""); };

    std::printf ("\nns per frame                     engine  cascade  eng/casc  processBlock  pB/engine\n");
    for (const auto& s : scenarios())
    {
        const auto engine = find ("engine/" + s.name);
        const auto cascade = find (cascadeFor (s));
        const auto block = find ("processBlock/" + s.name);
        std::printf ("  %-30s %6.2f  %7.2f  %8.3f  %12.2f  %9.3f\n", s.name.c_str(), engine, cascade, engine / cascade,
                     block, block / engine);

        for (const auto& [set, name] : slowerPaths)
            if (const auto slower = find ("engine[" + std::string (name) + "]/" + s.name); ! std::isnan (slower))
                std::printf ("    %-28s %6.2f  %7.2f  %8.3f\n", (std::string ("on the ") + name + " path").c_str(),
                             slower, cascade, slower / cascade);
    }
    const auto* path = best == Set::avx512 ? "AVX2 code with AVX-512VL's 32 registers"
                       : best == Set::avx2 ? "AVX2 code"
                       : best == Set::sse2 ? "SSE2 code"
                                           : "scalar code";
    std::printf ("(the engine runs its %s on this machine)\n", path);

    const auto& designs = reporter.nanosecondsPerIteration;
    const auto classic = designs.find ("design/classic, 8 sections");
    const auto matched = designs.find ("design/matched, 8 sections");
    if (classic != designs.end() && matched != designs.end())
        std::printf ("\nDesigning the 8 sections: classic %.1f ns, matched %.1f ns, matched/classic %.2f\n",
                     classic->second, matched->second, matched->second / classic->second);

    benchmark::Shutdown();
    return 0;
}
