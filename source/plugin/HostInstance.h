#pragma once

#include "HostDescription.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

/** One plug-in instance as the host's wrapper drives it: the state chunks, the
    host parameters by ID, and the wrapper's master bypass. */
class HostInstance
{
public:
    /** Tells the host a parameter's current value: its ID and its normalised value. */
    using ParameterReport = std::function<void (const juce::String& id, float value)>;

    HostInstance (juce::AudioProcessor& processor, ParameterReport reportToHost);

    /** Block processing; while the master bypass is engaged, the processor's
        bypassed processing runs instead, and nothing the processor publishes moves. */
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** The host parameter with this ID: one of the processor's controls or the master bypass. */
    bool setParameter (const juce::String& id, float value);
    float getParameter (const juce::String& id) const;

    bool isMasterBypassed() const noexcept { return masterBypass.load(); }

    /** The size of a chunk. For the state chunk this saves the processor's
        state into a buffer kept for the calling thread. Returns -1 for an unknown chunk. */
    int getChunkSize (std::uint32_t chunkId);

    /** The buffer the last getChunkSize on this thread filled, or nullptr when that
        was not for this chunk. */
    const juce::MemoryBlock* getChunk (std::uint32_t chunkId);

    /** Restores from a chunk, then reports every host parameter but the master
        bypass back to the host. Returns false for an unknown chunk. */
    bool setChunk (std::uint32_t chunkId, const void* data, int size);

private:
    juce::AudioProcessorParameter* findParameter (const juce::String& id) const;
    void fillControlsChunk (juce::MemoryBlock& destination) const;
    void restoreControlsChunk (const void* data, int size);
    void reportParameters();

    juce::AudioProcessor& processor;
    ParameterReport report;

    // Written by the host on its parameter thread, read by the audio thread.
    std::atomic<bool> masterBypass { false };

    // Hosts ask for a chunk's size and then fetch it, possibly from several threads at once.
    struct ChunkBuffer
    {
        std::uint32_t chunkId = 0;
        juce::MemoryBlock data;
    };

    juce::ThreadLocalValue<ChunkBuffer> chunkBuffers;
};
