#include "PluginProcessor.h"

#include "FilterDesign.h"
#include "Parameters.h"
#include "StateDocument.h"
#include "editor/RVEQAudioProcessorEditor.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
template <typename Function>
void forEachControlId (Function&& function)
{
    for (const int i : ParameterTable::controlRows)
        function (ParameterTable::entries[(size_t) i].id);
}
const juce::Identifier parameterType ("PARAM");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

/** A parameter the restored tree does not name keeps its current value. Left
    alone, the framework would append an empty child for it and so reset it to
    its default. */
void addMissingParameters (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
{
    for (const auto& definition : ParameterTable::entries)
    {
        if (state.getChildWithProperty (idProperty, definition.id).isValid())
            continue;

        juce::ValueTree child (parameterType);
        child.setProperty (idProperty, definition.id, nullptr);
        child.setProperty (valueProperty, parameters.getRawParameterValue (definition.id)->load(), nullptr);
        state.appendChild (child, nullptr);
    }
}
} // namespace

juce::AudioProcessor::BusesProperties RVEQAudioProcessor::createBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

RVEQAudioProcessor::RVEQAudioProcessor()
    : AudioProcessor (createBuses()),
      parameters (*this, nullptr, stateType, createParameterLayout())
{
    // Meters are never listened to, so their per-block writes cannot dirty the settings.
    forEachControlId ([this] (const char* id) { parameters.addParameterListener (id, this); });
    settingsDirty = true;

    for (const int row : ParameterTable::controlRows)
    {
        const auto i = (size_t) row;
        lastUsableValues[i] = ParameterTable::entries[i].defaultValue;
        controlValues[i] = parameters.getRawParameterValue (ParameterTable::entries[i].id);
    }

    inputMeter = parameters.getParameter (ParameterIds::inputMeter);
    outputMeter = parameters.getParameter (ParameterIds::outputMeter);
}

RVEQAudioProcessor::~RVEQAudioProcessor()
{
    teardownHold.hold();
    forEachControlId ([this] (const char* id) { parameters.removeParameterListener (id, this); });
}

juce::AudioProcessorValueTreeState::ParameterLayout RVEQAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& definition : ParameterTable::entries)
        layout.add (createParameter (definition));

    return layout;
}

void RVEQAudioProcessor::parameterChanged (const juce::String&, float)
{
    settingsDirty = true;
}

//==============================================================================
void RVEQAudioProcessor::prepareToPlay (double sampleRate, int)
{
    preparedSampleRate = sampleRate;
    publishedSampleRate.store (sampleRate, std::memory_order_relaxed);
    settingsDirty = true;
    engine.reset();

    // The framework's LV2 client prepares once, as it instantiates the plug-in.
    announceValuesToLv2Host();
}

void RVEQAudioProcessor::announceValuesToLv2Host()
{
    if (wrapperType != wrapperType_LV2)
        return;

    forEachControlId ([this] (const char* id) {
        if (auto* parameter = parameters.getParameter (id))
            parameter->sendValueChangedMessageToListeners (parameter->getValue());
    });
}

void RVEQAudioProcessor::releaseResources()
{
}

void RVEQAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    analyserIdle.store (false, std::memory_order_relaxed);

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    const auto numChannels = std::min (buffer.getNumChannels(), 2);
    const auto numSamples = buffer.getNumSamples();

    // A plain load first: the exchange is a locked instruction, and most blocks change nothing.
    if (settingsDirty.load (std::memory_order_relaxed) && settingsDirty.exchange (false))
        buildSnapshot (snapshot);

    if (analyserConsumers.load() > 0)
        feedAnalyser (buffer, numChannels, snapshot);

    // The engine reads each sample before writing it, so the audio is processed in place.
    engine.applySnapshot (snapshot);
    engine.process (buffer.getArrayOfReadPointers(), buffer.getArrayOfWritePointers(), numChannels, numSamples);

    publishLevels (numChannels, numSamples);
    setMeter (inputMeter, engine.getInputPeak());
    setMeter (outputMeter, engine.getOutputPeak());
}

void RVEQAudioProcessor::buildSnapshot (EqSnapshot& target) noexcept
{
    std::memset (&target, 0, sizeof (target));

    const auto rate = std::max (preparedSampleRate, 1.0);
    const auto limit = FilterDesign::frequencyLimit (rate);

    // A host can set a parameter to NaN or infinity, and the range lets NaN through:
    // a gain, frequency or Q keeps its last finite value.
    std::array<float, ParameterTable::entries.size()> raw {};
    for (size_t i = 0; i < raw.size(); ++i)
    {
        raw[i] = controlValues[i] != nullptr ? controlValues[i]->load() : 0.0f;

        if (std::isfinite (raw[i]))
            lastUsableValues[i] = raw[i];
    }

    using ParameterTable::indexOf;
    namespace Id = ParameterIds;
    auto isOn = [&raw] (int row) { return raw[(size_t) row] >= 0.5f ? 1 : 0; };
    auto usableValueAt = [this] (int row) { return lastUsableValues[(size_t) row]; };

    static constexpr int bandOnRows[] { indexOf (Id::lowOn),  indexOf (Id::lowMidOn),  indexOf (Id::mid1On),
                                        indexOf (Id::mid2On), indexOf (Id::highMidOn), indexOf (Id::highOn) };

    target.tag = EqSnapshot::validTag;
    target.bypass = isOn (indexOf (Id::bypass));
    target.phase = isOn (indexOf (Id::phase));
    target.filtersOn = isOn (indexOf (Id::filtersOn));
    target.highPassOn = isOn (indexOf (Id::highPassOn));
    target.lowPassOn = isOn (indexOf (Id::lowPassOn));
    target.eqOn = isOn (indexOf (Id::eqOn));

    for (size_t band = 0; band < target.bandOn.size(); ++band)
        target.bandOn[band] = isOn (bandOnRows[band]);

    // A mono instance has one channel to run every section on: it ignores mode and placement.
    static constexpr int stereoModeRow = indexOf (Id::stereoMode);
    static constexpr auto placementRows = [] {
        std::array<int, EqSnapshot::numSections> rows {};
        for (size_t k = 0; k < rows.size(); ++k)
            rows[k] = indexOf (Id::placement[k]);
        return rows;
    }();

    if (getTotalNumInputChannels() >= 2)
    {
        target.midSide = isOn (stereoModeRow);
        for (size_t k = 0; k < placementRows.size(); ++k)
            target.placement[k] = std::clamp ((std::int32_t) std::lround (usableValueAt (placementRows[k])),
                                              (std::int32_t) bothChannels, (std::int32_t) secondChannel);
    }

    static constexpr int inputGainRow = indexOf (Id::inputGain), outputGainRow = indexOf (Id::outputGain);
    target.inputGain = FilterDesign::decibelsToGain (usableValueAt (inputGainRow));
    target.outputGain = FilterDesign::decibelsToGain (usableValueAt (outputGainRow));

    // Every section is designed, switched on or not, so switching one on never waits for a design.
    // Switching the analog-matched designs in or out changes coefficients only: the engine glides
    // to them as to any other.
    const auto matched = isOn (indexOf (Id::analogMatch)) != 0;
    for (int section = 0; section < EqSnapshot::numSections; ++section)
    {
        auto inputs = FilterDesign::sectionInputs (section, usableValueAt);
        inputs.frequency = std::min (limit, inputs.frequency);
        auto& design = designs[(size_t) section];

        if (! (design.inputs == inputs) || design.sampleRate != rate || design.matched != matched)
        {
            design.coefficients = FilterDesign::designSection (section, rate, inputs.frequency, inputs.q,
                                                               inputs.gainFactor, matched);
            design.inputs = inputs;
            design.sampleRate = rate;
            design.matched = matched;
        }

        target.coefficients[(size_t) section] = design.coefficients;
    }

    target.hash = snapshotHash (target);
}

void RVEQAudioProcessor::feedAnalyser (const juce::AudioBuffer<float>& buffer, int numChannels,
                                       const EqSnapshot& settings) noexcept
{
    if (numChannels < 1)
        return;

    const auto gain = settings.phase == 1 ? -settings.inputGain : settings.inputGain;
    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (numChannels > 1 ? 1 : 0);
    const auto numSamples = buffer.getNumSamples();
    auto position = (int) analyserWritePos.load (std::memory_order_relaxed);

    // The ring is written in runs that end at the wrap-around (two for a block
    // shorter than the ring), so no sample pays for the wrap test.
    for (int done = 0; done < numSamples;)
    {
        const auto run = std::min (numSamples - done, analyserSize - position);

        // Halving is exact, so it is the same as dividing the sum by the channel count.
        if (numChannels == 1)
            for (int i = 0; i < run; ++i)
                analyserBuffer[(size_t) (position + i)].store (left[done + i] * gain, std::memory_order_relaxed);
        else
            for (int i = 0; i < run; ++i)
                analyserBuffer[(size_t) (position + i)].store ((left[done + i] * gain + right[done + i] * gain) * 0.5f,
                                                               std::memory_order_relaxed);

        done += run;
        position = (position + run) % analyserSize;
    }

    analyserWritePos.store (position, std::memory_order_relaxed);
}

namespace
{
float peakToDecibels (float peak) noexcept
{
    // An infinite input sample reads as the largest level a float can carry, so the meters stay finite.
    peak = std::min (peak, std::numeric_limits<float>::max());
    return peak > 0.0f ? std::max (20.0f * std::log10 (peak), -100.0f) : -100.0f;
}

/** Raises a held level without a lock: the only other writer is the editor's take, once a tick,
    so the loop retries at most a few times. */
void raiseHeldLevel (std::atomic<float>& held, float level) noexcept
{
    auto current = held.load (std::memory_order_relaxed);
    while (level > current && ! held.compare_exchange_weak (current, level))
    {
    }
}
} // namespace

void RVEQAudioProcessor::publishLevels (int numChannels, int numSamples) noexcept
{
    const auto inputDb = peakToDecibels (engine.getInputPeak());

    for (int c = 0; c < numChannels; ++c)
    {
        inputLevelDb[(size_t) c] = inputDb;

        // The engine measures each channel's largest output magnitude as it writes the samples. It
        // keeps its peaks over an empty block, but no samples have no magnitude.
        outputLevelDb[(size_t) c] = peakToDecibels (numSamples > 0 ? engine.getOutputPeak (c) : 0.0f);
    }

    if (numChannels == 1)
    {
        inputLevelDb[1] = inputLevelDb[0].load();
        outputLevelDb[1] = outputLevelDb[0].load();
    }

    if (numChannels > 0)
    {
        for (size_t slot = 0; slot < heldInputLevelDb.size(); ++slot)
        {
            raiseHeldLevel (heldInputLevelDb[slot], inputDb);
            raiseHeldLevel (heldOutputLevelDb[slot], outputLevelDb[slot].load (std::memory_order_relaxed));
        }
    }
}

void RVEQAudioProcessor::setMeter (juce::RangedAudioParameter* meter, float peak) noexcept
{
    // Written without notifying the host, which polls meters itself.
    if (meter != nullptr)
        meter->setValue (juce::jlimit (0.0f, 1.0f, peak));
}

//==============================================================================
bool RVEQAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
juce::AudioProcessorEditor* RVEQAudioProcessor::createEditor()
{
    return new RVEQAudioProcessorEditor (*this);
}

bool RVEQAudioProcessor::hasEditor() const
{
    return true;
}

//==============================================================================
const juce::String RVEQAudioProcessor::getName() const
{
    return "RV-EQ";
}

bool RVEQAudioProcessor::acceptsMidi() const
{
    return false;
}

bool RVEQAudioProcessor::producesMidi() const
{
    return false;
}

bool RVEQAudioProcessor::isMidiEffect() const
{
    return false;
}

double RVEQAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

int RVEQAudioProcessor::getNumPrograms()
{
    return 1;
}

int RVEQAudioProcessor::getCurrentProgram()
{
    return 0;
}

void RVEQAudioProcessor::setCurrentProgram (int)
{
}

const juce::String RVEQAudioProcessor::getProgramName (int)
{
    return {};
}

void RVEQAudioProcessor::changeProgramName (int, const juce::String&)
{
}

//==============================================================================
void RVEQAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state;

    {
        const juce::ScopedLock lock (stateLock);
        state = parameters.copyState();
    }

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void RVEQAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = StateDocument::fromBlob (data, sizeInBytes);

    // The live tree is only touched under the lock, so the type to accept is the constant.
    if (xml == nullptr || ! xml->hasTagName (stateType))
        return;

    auto state = juce::ValueTree::fromXml (*xml);

    // The values kept for the parameters the state does not name are read under the lock, so
    // that a restore on another thread cannot come between reading and installing them.
    {
        const juce::ScopedLock lock (stateLock);
        addMissingParameters (state, parameters);
        parameters.replaceState (state);
    }

    announceValuesToLv2Host();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new RVEQAudioProcessor();
}
