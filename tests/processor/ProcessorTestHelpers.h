#pragma once

#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <optional>
#include <vector>

namespace testing_helpers
{
using AllocatingCoefficients = juce::dsp::IIR::Coefficients<double>;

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

/** Gives the processor a mono or stereo layout; returns whether it was accepted. */
inline bool setLayout (RVEQAudioProcessor& processor, int numChannels)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return processor.setBusesLayout (layout);
}

/** Runs one block of silence, which consumes the dirty flag. */
inline void processSilence (RVEQAudioProcessor& processor, int numChannels = 2, int numSamples = 64)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}
/** What a JUCE developer would write with the allocating makers, straight from the parameters. */
inline AllocatingCoefficients::Ptr allocatingDesign (RVEQAudioProcessor& processor, int section, double rate)
{
    const auto limit = (float) (rate * 0.45);
    auto value = [&] (const char* id) { return plainValue (processor, id); };
    auto gain = [&] (const char* id) { return std::pow (10.0f, value (id) * 0.05f); };
    namespace Id = ParameterIds;

    switch (section)
    {
        case EqSnapshot::lowCut:
            return AllocatingCoefficients::makeHighPass (rate, std::min (limit, value (Id::highPass)));
        case EqSnapshot::highCut:
            return AllocatingCoefficients::makeLowPass (rate, std::min (limit, value (Id::lowPass)));
        case EqSnapshot::lowShelf:
            return AllocatingCoefficients::makeLowShelf (rate, std::min (limit, value (Id::lowFreq)), 0.7071f,
                                                         gain (Id::lowGain));
        case EqSnapshot::highShelf:
            return AllocatingCoefficients::makeHighShelf (rate, std::min (limit, value (Id::highFreq)), 0.7071f,
                                                          gain (Id::highGain));
        default:
        {
            const auto band = (size_t) (section - EqSnapshot::firstBand);
            return AllocatingCoefficients::makePeakFilter (rate, std::min (limit, value (Id::bandFreq[band])),
                                                           value (Id::bandQ[band]), gain (Id::bandGain[band]));
        }
    }
}

} // namespace testing_helpers
