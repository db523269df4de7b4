#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The plug-in instance: one per insert, created by the format wrapper through createPluginFilter. */
class RVEQAudioProcessor final : public juce::AudioProcessor, public juce::AudioProcessorValueTreeState::Listener
{
public:
    RVEQAudioProcessor();
    ~RVEQAudioProcessor() override;

    /** The 37 parameters in the order the host lists them. */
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

    /** True while a parameter change has not yet been picked up by block processing. */
    bool isSettingsDirty() const noexcept { return settingsDirty.load(); }

private:
    static BusesProperties createBuses();

    juce::AudioProcessorValueTreeState parameters;

    // Written by parameterChanged (any thread) and prepareToPlay; exchanged
    // with false by the audio thread at the start of each block.
    std::atomic<bool> settingsDirty { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RVEQAudioProcessor)
};
