// rveq-demo OUT [SECONDS]: writes the generated demo loop as a 48 kHz, 24-bit
// stereo WAV file, one loop long unless SECONDS says otherwise.

#include "DemoSignal.h"
#include "OutputFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <csignal>
#include <iostream>

#include <signal.h>

namespace
{
volatile std::sig_atomic_t cancelRequested = 0;

// Only sets a flag: the loop stops after its block, and the temporary file is removed.
void requestCancel (int)
{
    cancelRequested = 1;
}
} // namespace

int main (int argc, char** argv)
{
    struct sigaction action
    {
    };
    action.sa_handler = requestCancel;
    sigemptyset (&action.sa_mask);
    for (const auto signal : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
        sigaction (signal, &action, nullptr);

    if (argc < 2 || argc > 3)
    {
        std::cerr << "Usage: rveq-demo OUT [SECONDS]\n";
        return 2;
    }

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 4096;
    Render::DemoSignal signal (sampleRate);
    const auto seconds = argc > 2 ? juce::String (argv[2]).getDoubleValue() : signal.getLoopSeconds();

    // An hour is about a gigabyte; a slip of the finger should not fill the disk.
    if (! (seconds > 0.0 && seconds <= 3600.0))
    {
        std::cerr << "rveq-demo: SECONDS must be a number above 0 and at most 3600\n";
        return 2;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

    if (! file.hasFileExtension ("wav"))
    {
        std::cerr << "rveq-demo: OUT must be a .wav file\n";
        return 2;
    }

    // As rveq-render writes OUT: only a writable file is replaced, and only once the new one is whole.
    if (const auto replaceable = Render::checkReplaceable (file, "OUT"); replaceable.failed())
    {
        std::cerr << "rveq-demo: " << replaceable.getErrorMessage() << "\n";
        return 1;
    }

    Render::AtomicOutputFile output (file);

    if (const auto opened = output.open(); opened.failed())
    {
        std::cerr << "rveq-demo: " << opened.getErrorMessage() << "\n";
        return 1;
    }

    juce::WavAudioFormat wav;
    auto stream = output.createSharedStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));

    if (writer == nullptr)
        return 1;

    stream.release();
    juce::AudioBuffer<float> buffer (2, blockSize);
    auto remaining = (juce::int64) std::llround (seconds * sampleRate);

    while (remaining > 0)
    {
        if (cancelRequested != 0)
        {
            std::cerr << "rveq-demo: stopped; " << file.getFullPathName() << " was not written\n";
            return 130;
        }

        const auto numSamples = (int) std::min ((juce::int64) blockSize, remaining);
        signal.render (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, numSamples))
        {
            std::cerr << "rveq-demo: writing " << file.getFullPathName() << " failed\n";
            return 1;
        }

        remaining -= numSamples;
    }

    writer.reset();

    if (const auto committed = output.commit(); committed.failed())
    {
        std::cerr << "rveq-demo: " << committed.getErrorMessage() << "\n";
        return 1;
    }

    return 0;
}
