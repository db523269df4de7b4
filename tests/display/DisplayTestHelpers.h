#pragma once

#include "display/RVEQDisplay.h"
#include "processor/ProcessorTestHelpers.h"

#include <cmath>

namespace display_testing
{
/** Prepares the processor the way a host does, so that getSampleRate answers the rate. */
inline void prepare (RVEQAudioProcessor& processor, double rate, int blockSize = 512)
{
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
}

/** A sine (silence at amplitude 0) on both channels, continuous across blocks. */
struct Sine
{
    double frequency = 1000.0;
    float amplitude = 0.5f;
    double phase = 0.0;

    void fill (juce::AudioBuffer<float>& buffer, double rate)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto value = amplitude * (float) std::sin (phase);
            phase += juce::MathConstants<double>::twoPi * frequency / rate;
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, value);
        }
    }
};

/** One block of the signal through the processor. */
inline void feed (RVEQAudioProcessor& processor, Sine& signal, double rate, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    signal.fill (buffer, rate);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

/** A tick's worth of audio (33 ms) in one block, then the display's tick, the given number of times. */
inline void feedAndTick (RVEQAudioProcessor& processor, RVEQDisplay& display, Sine& signal, double rate, int ticks = 1)
{
    for (int t = 0; t < ticks; ++t)
    {
        feed (processor, signal, rate, juce::roundToInt (rate * 0.033));
        display.timerCallback();
    }
}

/** The analyser point whose frequency lies nearest, on the display's logarithmic axis. */
inline int nearestAnalyserPoint (float hz)
{
    auto best = 0;
    for (int i = 1; i < DisplayGeometry::analyserPoints; ++i)
        if (std::abs (std::log (DisplayGeometry::analyserFrequency (i) / hz))
            < std::abs (std::log (DisplayGeometry::analyserFrequency (best) / hz)))
            best = i;
    return best;
}
} // namespace display_testing
