// The editor's paint: one tick and the paint it causes, idle and busy; one full paint of the
// editor with all its children, as after a resize, at the reference size, the largest and the
// smallest; and the window's own layers alone. Prints each against 10 % of the 33 ms tick.

#include "editor/RVEQAudioProcessorEditor.h"
#include "processor/Parameters.h"
#include "support/RepaintRecorder.h"
#include "support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <cmath>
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

        editor = std::make_unique<RVEQAudioProcessorEditor> (processor, settings.getChildFile ("RV-EQ.settings"));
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

    // The window's size is kept here, not in the user's settings file.
    const TemporaryFolder settings { "rveq-benchmark" };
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

    // The window's first child and the display keep layers as images: a resize draws them afresh.
    auto* layers = running.editor->getChildComponent (0);

    for (auto _ : state)
    {
        layers->repaint();
        if (auto* display = dynamic_cast<RVEQDisplay*> (running.displayTimer))
            display->resized();
        juce::Graphics g (image);
        running.editor->paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }
}

/** The window's layers drawn afresh, as after a resize: background, panels, cards, header and
    captions; what the display covers with opaque pixels of its own is left to the display. */
void editorOwnLayers (benchmark::State& state)
{
    const auto width = (int) state.range (0);
    const auto height = (int) state.range (1);
    RunningEditor running (width, height);
    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    auto* layers = running.editor->getChildComponent (0);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        layers->paint (g);
        benchmark::ClobberMemory();
    }
}

/** One tick of the window's two timers, as the message loop runs them, and the paint of what
    they marked, as a host window's software peer paints it (into an ARGB image, as the
    framework's X11 windows do): idle (range 0: no audio, everything settled), pink noise (1),
    steady tones (2: 240 Hz left, 720 Hz right, as JACK's test client plays them) or silence (3:
    a host playing nothing, idle to the eye) through the processor before every tick. Reports
    the pixels painted per tick. */
void editorTick (benchmark::State& state)
{
    const auto signal = state.range (0);
    const auto busy = signal != 0; // audio runs
    RunningEditor running (1600, 760);
    RepaintRecorder recorder (*running.editor);
    juce::Image image (juce::Image::ARGB, 1600, 760, true, juce::SoftwareImageType());
    double phase = 0.0;

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (11);
    std::array<float, 3> pink {};

    auto feed = [&] {
        for (int block = 0; block < 3; ++block)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                if (signal == 3)
                {
                    buffer.setSample (0, i, 0.0f);
                    buffer.setSample (1, i, 0.0f);
                    continue;
                }

                if (signal == 2)
                {
                    phase += juce::MathConstants<double>::twoPi * 240.0 / sampleRate;
                    buffer.setSample (0, i, 0.2f * (float) std::sin (phase));
                    buffer.setSample (1, i, 0.2f * (float) std::sin (3.0 * phase));
                    continue;
                }

                // White noise through three one-pole filters: close to pink across the audible band.
                const auto white = random.nextFloat() * 2.0f - 1.0f;
                pink[0] = 0.99765f * pink[0] + white * 0.0990460f;
                pink[1] = 0.96300f * pink[1] + white * 0.2965164f;
                pink[2] = 0.57000f * pink[2] + white * 1.0526913f;
                const auto sample = 0.05f * (pink[0] + pink[1] + pink[2] + white * 0.1848f);
                buffer.setSample (0, i, sample);
                buffer.setSample (1, i, sample);
            }
            running.processor.processBlock (buffer, midi);
        }
    };

    auto tick = [&] {
        running.editor->timerCallback();
        running.displayTimer->timerCallback();
    };

    // Idle: the analyser decays to its floor and the meters to the bottom first.
    for (int i = 0; i < 400; ++i)
    {
        if (busy)
            feed();
        tick();
    }
    recorder.take();

    double pixels = 0.0;
    for (auto _ : state)
    {
        if (busy)
        {
            state.PauseTiming();
            feed();
            state.ResumeTiming();
        }

        tick();
        const auto areas = recorder.take();
        if (! areas.isEmpty())
        {
            juce::Graphics g (image);
            g.reduceClipRegion (areas);
            running.editor->paintEntireComponent (g, false);
            for (const auto& area : areas)
                pixels += (double) area.getWidth() * (double) area.getHeight();
        }
        benchmark::ClobberMemory();
    }

    state.counters["pixels painted per tick"] =
        pixels / (double) std::max<benchmark::IterationCount> (state.iterations(), 1);
}

BENCHMARK (editorTick)->Arg (0)->Arg (1)->Arg (2)->Arg (3)->Unit (benchmark::kMicrosecond);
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

} // namespace

int main (int argc, char** argv)
{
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
