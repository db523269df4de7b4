/*
 * Measures levels and streams audio through the processor offline. renderStream prepares the
 * processor for the file's rate and channel count, then handles one block at a time. Each block is
 * read into one buffer, metered, processed in place, and either written as floats or quantised to
 * integers (optionally dithered) first. LevelMeter accumulates peak and sum of squares over every
 * channel and block it is given.
 */
#include "Renderer.h"

#include "Dither.h"

#include <cmath>
#include <limits>
#include <vector>

namespace Render
{
void LevelMeter::add (const float* samples, int numSamples) noexcept
{
    // A zero or negative count changes nothing, so an empty block leaves the meter as it was.
    if (numSamples <= 0)
        return;

    const auto range = juce::FloatVectorOperations::findMinAndMax (samples, numSamples);
    // The peak is the largest absolute sample, taken from the negated minimum and the maximum.
    peak = std::max ({ peak, -range.getStart(), range.getEnd() });

    // Four running sums, so that each addition need not wait for the one before.
    double sums[4] {};
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
        for (int lane = 0; lane < 4; ++lane)
            sums[lane] += (double) samples[i + lane] * (double) samples[i + lane];

    for (; i < numSamples; ++i)
        sums[0] += (double) samples[i] * (double) samples[i];

    sumOfSquares += (sums[0] + sums[1]) + (sums[2] + sums[3]);
    count += numSamples;
}

double LevelMeter::getPeakDb() const noexcept
{
    // Example: a peak of 0.5 gives 20 × log10 0.5 ≈ -6.0 dBFS; a zero peak gives -inf.
    return peak > 0.0f ? 20.0 * std::log10 ((double) peak) : -std::numeric_limits<double>::infinity();
}

double LevelMeter::getRmsDb() const noexcept
{
    // 10 × log10 of the mean square equals 20 × log10 of the RMS; a constant 0.5 has mean square
    // 0.25, about -6.0 dBFS.
    return sumOfSquares > 0.0 ? 10.0 * std::log10 (sumOfSquares / (double) count)
                              : -std::numeric_limits<double>::infinity();
}

// Returns false, leaving the processor unprepared, when the layout is refused; input and output
// both get mono for one channel and stereo for any other count.
bool prepareProcessor (RVEQAudioProcessor& processor, double sampleRate, int numChannels, int blockSize)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    if (! processor.setBusesLayout (layout))
        return false;

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    return true;
}

juce::Result renderStream (juce::AudioFormatReader& reader, juce::AudioFormatWriter& writer,
                           RVEQAudioProcessor& processor, const SampleFormat& format, RenderResult& result,
                           const std::function<bool (juce::int64)>& keepGoing)
{
    const auto numChannels = (int) reader.numChannels;
    const auto length = reader.lengthInSamples;
    const auto startTime = juce::Time::getMillisecondCounterHiRes();

    result.numSamples = length;
    result.sampleRate = reader.sampleRate;
    result.numChannels = numChannels;

    if (! prepareProcessor (processor, reader.sampleRate, numChannels, renderBlockSize))
        return juce::Result::fail ("the plug-in does not take " + juce::String (numChannels) + " channels");

    juce::AudioBuffer<float> audio (numChannels, renderBlockSize);
    juce::AudioBuffer<float> written (numChannels, renderBlockSize);
    // Integer output goes through these per-channel buffers; written holds the same samples back
    // as floats for the output meter.
    std::vector<std::vector<int>> integers ((size_t) numChannels, std::vector<int> ((size_t) renderBlockSize));
    std::vector<const int*> integerPointers;
    std::vector<TpdfDither> dithers;
    // The quantiser is called only for integer output, so the 24 passed in float mode is never
    // used.
    const Quantiser quantiser (format.floatingPoint ? 24 : format.bits);
    juce::MidiBuffer midi;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        integerPointers.push_back (integers[(size_t) channel].data());
        // Each channel gets a different seed computed from its index, so channels are dithered
        // independently.
        dithers.emplace_back (0x5eed1234u + 0x9e3779b9u * (std::uint32_t) channel);
    }

    // writer.write takes a null-terminated array of channel pointers.
    integerPointers.push_back (nullptr);

    for (juce::int64 position = 0; position < length;)
    {
        // Example: 1300 samples are read as blocks of 512, 512 and 276.
        const auto numSamples = (int) std::min ((juce::int64) renderBlockSize, length - position);

        if (! reader.read (audio.getArrayOfWritePointers(), numChannels, position, numSamples))
            return juce::Result::fail ("reading failed at sample " + juce::String (position));

        // A view of exactly this block's samples, so the last block is as short as the file's end.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), numChannels, numSamples);

        // The input is metered before processBlock, which overwrites the same buffer in place.
        for (int channel = 0; channel < numChannels; ++channel)
            result.input.add (block.getReadPointer (channel), numSamples);

        processor.processBlock (block, midi);

        auto ok = true;

        if (format.floatingPoint)
        {
            for (int channel = 0; channel < numChannels; ++channel)
                result.output.add (block.getReadPointer (channel), numSamples);

            ok = writer.writeFromFloatArrays (block.getArrayOfReadPointers(), numChannels, numSamples);
        }
        else
        {
            for (int channel = 0; channel < numChannels; ++channel)
            {
                // The output meter reads the quantised samples in written, so it reflects clipping
                // and dither; the clipped counts add up over all channels and blocks.
                result.clippedSamples +=
                    quantiser.process (block.getReadPointer (channel), integers[(size_t) channel].data(),
                                       written.getWritePointer (channel), numSamples,
                                       format.dither ? &dithers[(size_t) channel] : nullptr);
                result.output.add (written.getReadPointer (channel), numSamples);
            }

            ok = writer.write (integerPointers.data(), numSamples);
        }

        if (! ok)
            return juce::Result::fail ("writing failed at sample " + juce::String (position));

        position += numSamples;

        // keepGoing may be empty; it is called after each block is written, so a stopped render
        // has written whole blocks up to position.
        if (keepGoing && ! keepGoing (position))
        {
            result.cancelled = true;
            break;
        }
    }

    // Also set for a cancelled render; a read or write failure returns earlier and leaves seconds
    // untouched.
    result.seconds = (juce::Time::getMillisecondCounterHiRes() - startTime) * 0.001;
    return juce::Result::ok();
}
} // namespace Render
