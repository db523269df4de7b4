#pragma once

#include "CommandLine.h"
#include "Renderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace Render
{
/** The formats rveq-render reads and writes: WAV, AIFF and FLAC. */
class AudioFiles
{
public:
    AudioFiles();

    /** Opens a mono or stereo file for reading, whatever its name says it is.
        Fails with a message for a missing or unreadable file, a format it cannot
        read, or more than two channels. */
    juce::Result openInput (const juce::File& file, std::unique_ptr<juce::AudioFormatReader>& reader);

    /** The format for an output file's extension, or nullptr. */
    juce::AudioFormat* findOutputFormat (const juce::File& file);

    /** Picks the output sample format: the one asked for, or else the input's
        when the output format can hold it, or else the nearest one it can (with
        a warning). Dither goes on integer output of 16 bits or fewer unless turned off. */
    static juce::Result chooseSampleFormat (juce::AudioFormat& format, const juce::AudioFormatReader& input,
                                            std::optional<BitDepth> requested, bool ditherAllowed, SampleFormat& chosen,
                                            juce::StringArray& warnings);

    /** A writer for the chosen format on a stream it takes over. Keeps the
        input's metadata (such as a broadcast WAV's timecode) when both files are
        of the same format. */
    juce::Result createWriter (juce::AudioFormat& format, std::unique_ptr<juce::OutputStream> stream,
                               const juce::AudioFormatReader& input, const SampleFormat& sampleFormat,
                               std::unique_ptr<juce::AudioFormatWriter>& writer);

    juce::AudioFormatManager& getManager() noexcept { return manager; }

private:
    juce::AudioFormatManager manager;
};

/** "WAV", "AIFF", "FLAC". */
juce::String formatName (const juce::AudioFormat& format);

/** "24-bit", "32-bit float", for messages and the summary. */
juce::String describeSampleFormat (const SampleFormat& format);

/** Completes the header of a 32-bit float WAV the framework has just written, in place: its format
    chunk gains the extension size that formats other than PCM must have, and a "fact" chunk the
    number of frames, both in the padding the framework leaves before the format chunk for this. A
    file laid out otherwise (over 4 GB) is left as it is. */
juce::Result completeFloatWavHeader (juce::FileOutputStream& stream, const juce::File& file, juce::int64 frames);
} // namespace Render
