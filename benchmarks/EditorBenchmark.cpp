// One full paint of the editor with all its children, as a window's software peer paints it
// at every 33 ms tick, at the reference size, the largest and the smallest, and the window's
// own layers alone. Prints each against 10 % of the tick.

#include "editor/RVEQAudioProcessorEditor.h"
#include "processor/Parameters.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** Every section on, audio running and every tick caught up, so the meters, the curve and the
    analyser all have something to draw. */
struct RunningEditor
{
    explicit RunningEditor (int width, int height)
    {
        namespace Id = ParameterIds;
        auto set = [&] (const char* id, float plain) {
            auto* parameter = processor.getParameterTree().getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
        };

        for (const auto* id : { Id::filtersOn, Id::highPassOn, Id::lowPassOn, Id::eqOn })
            set (id, 1.0f);
        for (const auto* id : Id::bandOn)
            set (id, 1.0f);
        set (Id::highPass, 40.0f);
        set (Id::lowPass, 16000.0f);
        set (Id::mid1Gain, 4.0f);
        set (Id::mid2Gain, -6.0f);

        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        editor = std::make_unique<RVEQAudioProcessorEditor> (processor);
        editor->setSize (width, height);

        for (auto* child : editor->getChildren())
            if (auto* display = dynamic_cast<RVEQDisplay*> (child))
                displayTimer = display;

        juce::Random random (7);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int tick = 0; tick < 60; ++tick)
        {
            for (int block = 0; block < 3; ++block)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);
                processor.processBlock (buffer, midi);
            }

            editor->timerCallback();
            if (displayTimer != nullptr)
                displayTimer->timerCallback();
        }
    }

    RVEQAudioProcessor processor;
    std::unique_ptr<RVEQAudioProcessorEditor> editor;
    juce::Timer* displayTimer = nullptr;
};

/** The whole window with its children into an RGB image, as an opaque window's software peer paints. */
void editorPaint (benchmark::State& state)
{
    const auto width = (int) state.range (0);
    const auto height = (int) state.range (1);
    RunningEditor running (width, height);
    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        running.editor->paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }
}

/** The window's own layers alone, without the children: background, panels, cards and meters;
    what the display covers with opaque pixels of its own is left to the display. */
void editorOwnLayers (benchmark::State& state)
{
    const auto width = (int) state.range (0);
    const auto height = (int) state.range (1);
    RunningEditor running (width, height);
    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        running.editor->paint (g);
        benchmark::ClobberMemory();
    }
}

BENCHMARK (editorOwnLayers)->Args ({ 1600, 760 })->Unit (benchmark::kMicrosecond);
BENCHMARK (editorPaint)
    ->Args ({ 1600, 760 })
    ->Args ({ 2400, 1140 })
    ->Args ({ 800, 380 })
    ->Unit (benchmark::kMicrosecond);

/** Keeps each run's time so that the tick's share can be printed. */
class TickReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                microseconds[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }

    std::map<std::string, double> microseconds;
};

/** The editor keeps its size in ~/Brimvane: a temporary home keeps the user's file untouched. */
class TemporaryHome
{
public:
    TemporaryHome()
    {
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome() { folder.deleteRecursively(); }

private:
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("rveq-benchmark-home", "", false);
};
} // namespace

int main (int argc, char** argv)
{
    const TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    TickReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    std::printf ("\nwhole editor with its children, software renderer, CPU time per 33 ms tick (budget 10 %%):\n");
    for (const auto& [name, us] : reporter.microseconds)
        std::printf ("  %-28s %8.1f us = %4.1f %% of the tick\n", name.c_str(), us, us / 330.0);

    benchmark::Shutdown();
    return 0;
}
