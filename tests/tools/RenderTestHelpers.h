#pragma once

#include "RenderTool.h"
#include "Renderer.h"

#include "processor/PluginProcessor.h"
#include "support/TemporaryFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace render_testing
{
/** A fresh folder under the system's temporary folder, removed with everything in it. */
class ScratchFolder
{
public:
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File& get() const noexcept { return folder.get(); }

    /** Names of everything in the folder, hidden files included. */
    juce::StringArray listNames() const;

private:
    TemporaryFolder folder { "rveq-render-test" };
};

/** What a test file holds and how it is stored. */
struct FileLayout
{
    juce::String extension = ".wav";
    int numChannels = 2;
    double sampleRate = 48000.0;
    int bits = 32; // 32 means float in WAV
    juce::int64 numSamples = 24077;
};

/** Noise with a few tones in it, deterministic for a seed, peaking around -6 dBFS. */
juce::AudioBuffer<float> makeSignal (int numChannels, int numSamples, int seed = 1);

/** Writes a buffer as an audio file in the given layout with the framework's own writer. */
void writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio, const FileLayout& layout,
                     const juce::StringPairArray& metadata = {});

/** A file read back whole, with what its reader says about it. */
struct AudioFileContents
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    int bits = 0;
    bool floatingPoint = false;
    juce::String formatName;
    juce::StringPairArray metadata;
};

AudioFileContents readAudioFile (const juce::File& file);

/** Runs the processor in memory over a buffer, as a host would: fresh instance,
    these parameter values (ID and plain value), the renderer's block size. */
juce::AudioBuffer<float> processInMemory (const juce::AudioBuffer<float>& input, double sampleRate,
                                          const std::vector<std::pair<const char*, float>>& settings);

/** The outcome of one run of the tool, in this process or as a child. */
struct ToolRun
{
    int exitCode = -1;
    std::string out;
    std::string err;
    long peakResidentKb = 0; // children only
};

/** Runs the tool's code in this process, with output captured. */
ToolRun runInProcess (const juce::StringArray& arguments, const std::atomic<bool>* cancel = nullptr);

/** Runs a built tool (rveq-render unless `program` says another) as a child with HOME pointed at `home`,
    its working folder set to `workingFolder`, and stdout and stderr captured to
    files, or stderr attached to a new pseudo-terminal when `stderrOnTerminal`. `whileRunning`
    is called with the child's process id once it has started (not with a terminal). */
ToolRun runBinary (const juce::StringArray& arguments, const juce::File& home, const juce::File& workingFolder,
                   bool stderrOnTerminal = false, const char* program = RVEQ_RENDER_PATH,
                   const std::function<void (int processId)>& whileRunning = {});
} // namespace render_testing
