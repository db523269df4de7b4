#include "AudioFiles.h"

#include <cstring>

namespace Render
{
namespace
{
/** Where a WAV or AIFF file's samples begin, from its chunks; -1 when that cannot be told. */
juce::int64 sampleDataStart (const juce::File& file)
{
    juce::FileInputStream in (file);
    char header[12] {};

    if (! in.openedOk() || in.read (header, 12) != 12)
        return -1;

    const auto riff = (std::memcmp (header, "RIFF", 4) == 0 || std::memcmp (header, "RF64", 4) == 0)
                      && std::memcmp (header + 8, "WAVE", 4) == 0;
    const auto aiff = std::memcmp (header, "FORM", 4) == 0
                      && (std::memcmp (header + 8, "AIFF", 4) == 0 || std::memcmp (header + 8, "AIFC", 4) == 0);

    if (! riff && ! aiff)
        return -1;

    for (juce::int64 offset = 12; offset + 8 <= file.getSize();)
    {
        char chunk[8] {};

        if (! in.setPosition (offset) || in.read (chunk, 8) != 8)
            return -1;

        const auto size =
            riff ? juce::ByteOrder::littleEndianInt (chunk + 4) : juce::ByteOrder::bigEndianInt (chunk + 4);

        if (riff && std::memcmp (chunk, "data", 4) == 0)
            return offset + 8;

        // An AIFF sound chunk starts with an offset to its first sample and a block size.
        if (aiff && std::memcmp (chunk, "SSND", 4) == 0)
        {
            char field[4] {};
            return in.read (field, 4) == 4 ? offset + 16 + (juce::int64) juce::ByteOrder::bigEndianInt (field) : -1;
        }

        offset += 8 + (juce::int64) size + (size & 1);
    }

    return -1;
}
} // namespace

AudioFiles::AudioFiles()
{
    manager.registerFormat (new juce::WavAudioFormat(), true);
    manager.registerFormat (new juce::AiffAudioFormat(), false);
    manager.registerFormat (new juce::FlacAudioFormat(), false);
}

juce::Result AudioFiles::openInput (const juce::File& file, std::unique_ptr<juce::AudioFormatReader>& reader)
{
    const auto name = file.getFullPathName();

    if (file.isDirectory())
        return juce::Result::fail ("IN " + name + " is a folder");

    if (! file.existsAsFile())
        return juce::Result::fail ("IN " + name + " does not exist");

    if (! juce::FileInputStream (file).openedOk())
        return juce::Result::fail ("cannot open IN " + name + ": " + juce::String (strerror (errno)));

    reader.reset (manager.createReaderFor (file));

    if (reader == nullptr)
        return juce::Result::fail ("cannot read IN " + name + ": it is not a WAV, AIFF or FLAC file, or it is damaged");

    if (reader->numChannels > 2 || reader->numChannels < 1)
    {
        const auto channels = (int) reader->numChannels;
        reader.reset();
        return juce::Result::fail ("IN " + name + " has " + juce::String (channels)
                                   + " channels; RV-EQ takes mono or stereo files");
    }

    if (reader->sampleRate <= 0.0 || reader->lengthInSamples < 0)
    {
        reader.reset();
        return juce::Result::fail ("IN " + name + " has no usable sample rate or length");
    }

    // The framework's readers give silence for samples a file does not hold and say they read
    // them, so a cut-off or unfinished recording would render padded with silence. A WAV or AIFF
    // file holds its samples plainly: its header's length cannot be more than the file holds.
    const auto uncompressed = ! reader->getFormatName().containsIgnoreCase ("FLAC");
    const auto claimedBytes =
        (double) reader->lengthInSamples * (double) reader->numChannels * (double) ((reader->bitsPerSample + 7) / 8);

    const auto dataStart = uncompressed ? sampleDataStart (file) : -1;

    if (uncompressed && (double) std::max ((juce::int64) 0, dataStart) + claimedBytes > (double) file.getSize())
    {
        const auto length = reader->lengthInSamples;
        reader.reset();
        return juce::Result::fail ("IN " + name + " holds less audio than its header says (" + juce::String (length)
                                   + " samples): it is cut off or was never finished");
    }

    return juce::Result::ok();
}

juce::AudioFormat* AudioFiles::findOutputFormat (const juce::File& file)
{
    return manager.findFormatForFileExtension (file.getFileExtension());
}

juce::Result AudioFiles::chooseSampleFormat (juce::AudioFormat& format, const juce::AudioFormatReader& input,
                                             std::optional<BitDepth> requested, bool ditherAllowed,
                                             SampleFormat& chosen, juce::StringArray& warnings)
{
    // Of the three formats, only WAV holds 32 bits, and the framework writes those as float.
    auto depths = format.getPossibleBitDepths();
    const auto holdsFloat = depths.contains (32);
    depths.removeFirstMatchingValue (32);
    const auto name = formatName (format);

    if (requested.has_value())
    {
        if (*requested == BitDepth::float32)
        {
            if (! holdsFloat)
                return juce::Result::fail (name + " cannot hold 32-bit float samples; use --bits 16 or 24");

            chosen = { 32, true, false };
        }
        else
        {
            const auto bits = *requested == BitDepth::int16 ? 16 : 24;

            if (! depths.contains (bits))
                return juce::Result::fail (name + " cannot hold " + juce::String (bits) + "-bit samples");

            chosen = { bits, false, false };
        }
    }
    else
    {
        const auto inputIsFloat = input.usesFloatingPointData || input.bitsPerSample > 24;
        const SampleFormat kept { inputIsFloat ? 32 : (int) input.bitsPerSample, inputIsFloat, false };

        if (inputIsFloat ? holdsFloat : depths.contains (kept.bits))
        {
            chosen = kept;
        }
        else
        {
            // The smallest depth that loses nothing, or else the largest there is.
            auto bits = depths.getLast();

            for (const auto depth : depths)
                if (! inputIsFloat && depth >= kept.bits)
                {
                    bits = depth;
                    break;
                }

            chosen = { bits, false, false };
            warnings.add (name + " cannot hold the input's " + describeSampleFormat (kept) + " samples; writing "
                          + describeSampleFormat (chosen));
        }
    }

    chosen.dither = ditherAllowed && ! chosen.floatingPoint && chosen.bits <= 16;
    return juce::Result::ok();
}

juce::Result AudioFiles::createWriter (juce::AudioFormat& format, std::unique_ptr<juce::OutputStream> stream,
                                       const juce::AudioFormatReader& input, const SampleFormat& sampleFormat,
                                       std::unique_ptr<juce::AudioFormatWriter>& writer)
{
    const auto sameFormat = input.getFormatName() == format.getFormatName();
    const auto metadata = sameFormat ? input.metadataValues : juce::StringPairArray();

    // FLAC's own default compression level; the other formats have no quality settings.
    const auto qualityOptions = format.getQualityOptions();
    auto quality = 0;

    for (int i = 0; i < qualityOptions.size(); ++i)
        if (qualityOptions[i].containsIgnoreCase ("default"))
            quality = i;

    writer.reset (format.createWriterFor (stream.get(), input.sampleRate, input.numChannels, sampleFormat.bits,
                                          metadata, quality));

    if (writer == nullptr)
        return juce::Result::fail ("cannot write " + formatName (format) + " with " + juce::String (input.numChannels)
                                   + " channels at " + juce::String (input.sampleRate) + " Hz and "
                                   + describeSampleFormat (sampleFormat));

    stream.release(); // now the writer's
    return juce::Result::ok();
}

juce::String formatName (const juce::AudioFormat& format)
{
    return format.getFormatName().upToFirstOccurrenceOf (" file", false, true);
}

juce::String describeSampleFormat (const SampleFormat& format)
{
    return juce::String (format.bits) + (format.floatingPoint ? "-bit float" : "-bit");
}

juce::Result completeFloatWavHeader (juce::FileOutputStream& stream, const juce::File& file, juce::int64 frames)
{
    // The framework's layout for mono and stereo below 4 GB: "RIFF", size, "WAVE", a "JUNK" chunk of
    // 52 bytes, then a 16-byte "fmt " chunk. Its padding is there to grow the header in place.
    constexpr int junk = 12, format = 72, headerEnd = 96;
    stream.flush();
    juce::MemoryBlock head;
    {
        juce::FileInputStream in (file);
        if (in.failedToOpen())
            return juce::Result::fail ("cannot read back " + file.getFullPathName());
        in.readIntoMemoryBlock (head, headerEnd);
    }

    const auto* bytes = static_cast<const char*> (head.getData());
    const auto isAt = [&] (int position, const char* id) { return std::memcmp (bytes + position, id, 4) == 0; };
    const auto intAt = [&] (int position) { return juce::ByteOrder::littleEndianInt (bytes + position); };

    if (head.getSize() < (size_t) headerEnd || ! isAt (0, "RIFF") || ! isAt (8, "WAVE") || ! isAt (junk, "JUNK")
        || intAt (junk + 4) != 52 || ! isAt (format, "fmt ") || intAt (format + 4) != 16
        || juce::ByteOrder::littleEndianShort (bytes + format + 8) != 3 /* IEEE float */)
        return juce::Result::ok();

    // The same 84 bytes from the padding on: a shorter "JUNK", the format chunk with its extension
    // size (none), and the frame count.
    juce::MemoryOutputStream header;
    header.write ("JUNK", 4);
    header.writeInt (38);
    header.writeRepeatedByte (0, 38);
    header.write ("fmt ", 4);
    header.writeInt (18);
    header.write (bytes + format + 8, 16);
    header.writeShort (0);
    header.write ("fact", 4);
    header.writeInt (4);
    header.writeInt ((int) (juce::uint32) std::min<juce::int64> (frames, 0xffffffff));
    jassert (header.getDataSize() == (size_t) (headerEnd - junk));

    const auto end = stream.getPosition();
    if (! stream.setPosition (junk) || ! stream.write (header.getData(), header.getDataSize()) || ! stream.setPosition (end))
        return juce::Result::fail ("cannot complete the header of " + file.getFullPathName());

    return juce::Result::ok();
}
} // namespace Render
