#pragma once

#include "FilterDesign.h"
#include "MessageThreadHold.h"
#include "Parameters.h"
#include "dsp/EqEngine.h"
#include "dsp/EqSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

/** The plug-in instance: one per insert, created by the format wrapper through createPluginFilter. */
class RVEQAudioProcessor final : public juce::AudioProcessor, public juce::AudioProcessorValueTreeState::Listener
{
public:
    RVEQAudioProcessor();
    ~RVEQAudioProcessor() override;

    /** The type of the parameter tree and the root of the saved state. */
    static inline const juce::Identifier stateType { "RVEQState" };

    /** The parameters in the order the host lists them. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AudioProcessor::processBlock;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    const juce::String getName() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    double getTailLengthSeconds() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Marks the settings for a rebuild at the next block; any thread, never blocks. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** The parameter tree; the editor and the display read and write parameters through it. */
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }

    /** The sample rate of the last prepareToPlay (0 before the first), for the message thread.
        The framework's getSampleRate is a plain member that a host may set from its audio thread. */
    double getPreparedSampleRate() const noexcept { return publishedSampleRate.load (std::memory_order_relaxed); }

    /** Calls function with the live state tree while holding the lock that saving and restoring
        the state also take, so the tree is neither replaced nor copied while it runs. For the
        message thread and the host's threads, never the audio thread; function must not wait
        on anything. */
    template <typename Function>
    void withStateTree (Function&& function)
    {
        const juce::ScopedLock lock (stateLock);
        function (parameters.state);
    }

    /** True while a parameter change has not yet been picked up by block processing. */
    bool isSettingsDirty() const noexcept { return settingsDirty.load(); }

    /** Fills a snapshot from the current parameter values at the prepared rate.
        A gain, frequency or Q that is not a finite number keeps its last usable
        value (the default before there was one). Audio thread only. */
    void buildSnapshot (EqSnapshot& target) noexcept;

    /** Peak levels of the last block in dB (-100 for silence), slot 0 left, slot 1 right. */
    float getInputLevelDb (int slot) const noexcept { return inputLevelDb[(size_t) slot].load(); }
    float getOutputLevelDb (int slot) const noexcept { return outputLevelDb[(size_t) slot].load(); }

    /** The highest level of any block since the last take, in dB, then -100 again. The editor's
        meters look 30 times a second, and a short peak in a block between two looks would
        otherwise never show. Message thread, one reader. */
    float takeHeldInputLevelDb (int slot) noexcept { return heldInputLevelDb[(size_t) slot].exchange (-100.0f); }
    float takeHeldOutputLevelDb (int slot) noexcept { return heldOutputLevelDb[(size_t) slot].exchange (-100.0f); }

    /** The analyser ring: mono input samples written by the audio thread while a consumer exists. */
    static constexpr int analyserSize = 2048;
    float getAnalyserSample (int index) const noexcept
    {
        return analyserBuffer[(size_t) index].load (std::memory_order_relaxed);
    }

    /** The next slot the audio thread will write. */
    std::int64_t getAnalyserWritePos() const noexcept { return analyserWritePos.load (std::memory_order_relaxed); }

    /** A display registers itself while it exists; the audio thread feeds the ring only while at
        least one is registered, so closing one of two displays does not starve the other. */
    void addAnalyserConsumer() noexcept { analyserConsumers.fetch_add (1); }
    void removeAnalyserConsumer() noexcept { analyserConsumers.fetch_sub (1); }
    bool hasAnalyserConsumer() const noexcept { return analyserConsumers.load() > 0; }

    /** Cleared at the start of every block. */
    bool isAnalyserIdle() const noexcept { return analyserIdle.load (std::memory_order_relaxed); }

    /** Message thread: sets the idle flag and returns how many polls so far found it cleared, that is
        found that a block had started since the poll before. A display that gets the same number on
        consecutive ticks knows that no block has arrived in between, however many displays poll. */
    std::uint64_t pollAnalyserBlocks() noexcept
    {
        if (! analyserIdle.exchange (true))
            ++analyserPollsWithBlocks;

        return analyserPollsWithBlocks;
    }

private:
    static BusesProperties createBuses();
    void feedAnalyser (const juce::AudioBuffer<float>& buffer, int numChannels, const EqSnapshot& settings) noexcept;
    void publishLevels (int numChannels, int numSamples) noexcept;
    static void setMeter (juce::RangedAudioParameter* meter, float peak) noexcept;

    /** Tells an LV2 host every control's value, changed or not. The framework's LV2 client reports
        a value to the host only when it changes, and a host that does not read the defaults from
        the bundle's description would otherwise hold none. Instantiation and restore threads only:
        it takes the parameters' listener locks. */
    void announceValuesToLv2Host();

    // Taken by the destructor and let go only after `parameters` is gone: a wrapper may destroy
    // the processor on a host thread while its own message thread runs the tree's flush timer.
    MessageThreadHold teardownHold;

    juce::AudioProcessorValueTreeState parameters;

    // Held while the state tree is copied for saving, replaced by a restore, or read and written by
    // an editor's size store: a host saves and restores on its own thread while the editor writes
    // the tree's root on the message thread. The audio thread never takes it.
    juce::CriticalSection stateLock;

    // Written by parameterChanged (any thread) and prepareToPlay; exchanged
    // with false by the audio thread at the start of each block.
    std::atomic<bool> settingsDirty { true };

    // Audio thread only (prepareToPlay never overlaps a block).
    EqEngine engine;
    EqSnapshot snapshot {};

    // Written by the audio thread with relaxed stores, position once per block;
    // read by the display's timer. A read overlapping a block may mix two blocks.
    std::array<std::atomic<float>, analyserSize> analyserBuffer {};
    std::atomic<std::int64_t> analyserWritePos { 0 };

    // Written once per block by the audio thread; read by the editor's timer.
    std::array<std::atomic<float>, 2> inputLevelDb { -100.0f, -100.0f };
    std::array<std::atomic<float>, 2> outputLevelDb { -100.0f, -100.0f };

    // Raised by the audio thread after every block, taken back to -100 by the editor's timer.
    std::array<std::atomic<float>, 2> heldInputLevelDb { -100.0f, -100.0f };
    std::array<std::atomic<float>, 2> heldOutputLevelDb { -100.0f, -100.0f };

    // Cleared by the audio thread at the start of every block (one relaxed store);
    // set again by the displays' polls on the message thread.
    std::atomic<bool> analyserIdle { false };
    std::uint64_t analyserPollsWithBlocks = 0; // message thread only

    // The number of live displays: changed by their construction and destruction
    // (message thread); read once per block by the audio thread, non-zero means feed.
    std::atomic<int> analyserConsumers { 0 };

    // Written by prepareToPlay, read by buildSnapshot: both on the audio side, never concurrently.
    double preparedSampleRate = 44100.0;

    // The same rate for the display: written by prepareToPlay, read on the message thread.
    std::atomic<double> publishedSampleRate { 0.0 };

    // The last finite value buildSnapshot saw for each control, by table row. Audio thread only.
    std::array<float, ParameterTable::entries.size()> lastUsableValues {};

    // Each control's value and the two fed meters, looked up by ID once at
    // construction: the tree's parameters live as long as it does, and a lookup
    // by string in every block costs more than the filters at small blocks.
    std::array<std::atomic<float>*, ParameterTable::entries.size()> controlValues {};
    juce::RangedAudioParameter* inputMeter = nullptr;
    juce::RangedAudioParameter* outputMeter = nullptr;

    // The last design of each section and what it was made from, so that a
    // rebuild designs only what changed (the makers are deterministic). Audio thread only.
    struct Design
    {
        FilterDesign::SectionInputs inputs {};
        double sampleRate = 0.0;
        bool matched = false;
        FilterDesign::Coefficients coefficients {};
    };
    std::array<Design, EqSnapshot::numSections> designs {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RVEQAudioProcessor)
};
