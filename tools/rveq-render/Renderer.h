#pragma once

#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace Render
{
/** The block size handed to processBlock: a host's usual block. */
inline constexpr int renderBlockSize = 512;

/** How samples are stored in the output file. */
struct SampleFormat
{
    int bits = 24;
    bool floatingPoint = false;
    bool dither = false; // TPDF, for integer output only
};

/** Peak and RMS of everything added, over all channels, in dBFS. */
class LevelMeter
{
public:
    void add (const float* samples, int numSamples) noexcept;

    /** -inf for silence. */
    double getPeakDb() const noexcept;
    double getRmsDb() const noexcept;

private:
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    juce::int64 count = 0;
};

/** What a render did. */
struct RenderResult
{
    juce::int64 numSamples = 0;
    double sampleRate = 0.0;
    int numChannels = 0;
    double seconds = 0.0; // wall-clock time of reading, processing and writing
    LevelMeter input;
    LevelMeter output;
    juce::int64 clippedSamples = 0;
    bool cancelled = false;

    double getDurationSeconds() const noexcept { return sampleRate > 0.0 ? (double) numSamples / sampleRate : 0.0; }
    double getRealtimeFactor() const noexcept { return seconds > 0.0 ? getDurationSeconds() / seconds : 0.0; }
};

/** Prepares a processor as a host does before an offline render: the channel
    layout for a mono or stereo file, the rate and the block size. */
bool prepareProcessor (RVEQAudioProcessor& processor, double sampleRate, int numChannels, int blockSize);

/** Streams the whole of `reader` through the processor into `writer`, block by
    block, so memory does not grow with the length. The output has the input's
    length. `keepGoing` is called after every block with the samples done so far;
    returning false stops the render (result.cancelled). Fails on a read or write error. */
juce::Result renderStream (juce::AudioFormatReader& reader, juce::AudioFormatWriter& writer,
                           RVEQAudioProcessor& processor, const SampleFormat& format, RenderResult& result,
                           const std::function<bool (juce::int64)>& keepGoing = {});
} // namespace Render
