// The display's share of its 33 ms tick: one paint at the editor's reference size with
// the analyser running (alone, and over a backdrop as in the window), one spectrum update,
// and the response curve's evaluation alone, all with the software renderer. Prints paint +
// update against 10 % of the tick.

#include "display/RVEQDisplay.h"
#include "display/ResponseCurve.h"
#include "look/RVEQPalette.h"
#include "processor/Parameters.h"

#include <benchmark/benchmark.h>

#include <map>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int width = 1224;
constexpr int height = 242;

/** A processor with every section on, so the curve multiplies all eight responses. */
std::unique_ptr<RVEQAudioProcessor> makeProcessor()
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
    set (Id::highMidGain, 3.0f);
    set (Id::highGain, 4.0f);

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

void feedNoise (RVEQAudioProcessor& processor, juce::Random& random, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

/** A display that has been fed noise for two seconds, so that its trace is settled and busy. */
struct RunningDisplay
{
    RunningDisplay()
    {
        display.setSize (width, height);
        for (int tick = 0; tick < 60; ++tick)
        {
            feedNoise (*processor, random, 1584); // 33 ms at 48 kHz
            display.updateSpectrum();
        }
    }

    juce::Random random { 7 };
    std::unique_ptr<RVEQAudioProcessor> processor = makeProcessor();
    RVEQDisplay display { *processor };
};

/** Paints into an RGB image, as an opaque window's software peer does (argument 0), or ARGB (1),
    or RGB over a backdrop of the panel's colour, as the editor gives it (2). */
void displayPaint (benchmark::State& state)
{
    RunningDisplay running;
    const auto format = state.range (0) == 1 ? juce::Image::ARGB : juce::Image::RGB;

    if (state.range (0) == 2)
        running.display.setBackdrop ([] (int) { return RVEQPalette::panel; });

    juce::Image image (format, width, height, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        running.display.paint (g);
        benchmark::ClobberMemory();
    }
}

void displayUpdateSpectrum (benchmark::State& state)
{
    RunningDisplay running;

    for (auto _ : state)
    {
        // A block arrives between ticks, as while audio runs; otherwise the idle step would run.
        state.PauseTiming();
        feedNoise (*running.processor, running.random, 64);
        state.ResumeTiming();

        running.display.updateSpectrum();
        benchmark::DoNotOptimize (running.display.getSpectrumDb().data());
    }
}

void responseCurveLevels (benchmark::State& state)
{
    const auto processor = makeProcessor();

    for (auto _ : state)
    {
        auto levels = ResponseCurve::levels (processor->getParameterTree(), sampleRate);
        benchmark::DoNotOptimize (levels.data());
    }
}

BENCHMARK (displayPaint)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (displayUpdateSpectrum)->Unit (benchmark::kMicrosecond);
BENCHMARK (responseCurveLevels)->Unit (benchmark::kMicrosecond);

/** Keeps each benchmark's time so that the tick's share can be printed. */
class TickReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                microseconds[run.benchmark_name()] = run.GetAdjustedCPUTime(); // in the unit set above
    }

    std::map<std::string, double> microseconds;
};
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    TickReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    const auto& us = reporter.microseconds;
    if (us.count ("displayPaint/0") && us.count ("displayPaint/1") && us.count ("displayUpdateSpectrum"))
    {
        const auto total = us.at ("displayPaint/0") + us.at ("displayUpdateSpectrum");
        std::printf ("\ndisplay at %d x %d, software renderer, CPU time per 33 ms tick:\n", width, height);
        std::printf ("  paint (RGB)            %8.1f us\n", us.at ("displayPaint/0"));
        std::printf ("  paint (ARGB)           %8.1f us\n", us.at ("displayPaint/1"));
        if (us.count ("displayPaint/2"))
            std::printf ("  paint (RGB, backdrop)  %8.1f us\n", us.at ("displayPaint/2"));
        std::printf ("  updateSpectrum         %8.1f us\n", us.at ("displayUpdateSpectrum"));
        std::printf ("  RGB paint + update %6.1f us = %.1f %% of the tick (budget 10 %%)\n", total, total / 330.0);
    }

    benchmark::Shutdown();
    return 0;
}
