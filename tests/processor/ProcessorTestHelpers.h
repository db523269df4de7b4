#pragma once

#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

#include <optional>
#include <vector>

namespace testing_helpers
{
inline float plainValue (RVEQAudioProcessor& processor, const char* id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}

/** Sets a parameter as the editor or the host would, notifying listeners. */
inline void setPlainValue (RVEQAudioProcessor& processor, const char* id, float plain)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

/** Every parameter's plain value, in table order. */
inline std::vector<float> allPlainValues (RVEQAudioProcessor& processor)
{
    std::vector<float> values;

    for (const auto& definition : ParameterTable::entries)
        values.push_back (plainValue (processor, definition.id));

    return values;
}

inline juce::MemoryBlock saveState (RVEQAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void restoreState (RVEQAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

/** A state blob in the framework's layout around the given text, optionally with a forged length field. */
inline juce::MemoryBlock makeBlob (const juce::String& text, std::optional<juce::int32> lengthField = {})
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    const auto utf8 = text.toStdString();
    out.writeInt (lengthField.value_or ((juce::int32) utf8.size() + 1));
    out.write (utf8.data(), utf8.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** Runs one block of silence, which consumes the dirty flag. */
inline void processSilence (RVEQAudioProcessor& processor, int numChannels = 2, int numSamples = 64)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}
} // namespace testing_helpers
