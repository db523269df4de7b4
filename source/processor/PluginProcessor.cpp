#include "PluginProcessor.h"

#include "Parameters.h"

#include <cmath>

namespace
{
template <typename Function>
void forEachControlId (Function&& function)
{
    for (int i = 0; i < ParameterTable::numControls; ++i)
        function (ParameterTable::entries[(size_t) i].id);
}
const juce::Identifier parameterType ("PARAM");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

/** A "nan" in a damaged or hand-edited session would otherwise pass through the
    parameter's range unclamped and silence the track; without a value the
    parameter takes its default instead. */
void dropValuesThatAreNotNumbers (juce::ValueTree& state)
{
    for (auto child : state)
        if (child.hasProperty (valueProperty) && std::isnan ((double) child.getProperty (valueProperty)))
            child.removeProperty (valueProperty, nullptr);
}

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
      parameters (*this, nullptr, "RVEQState", createParameterLayout())
{
    // Meters are never listened to, so their per-block writes cannot dirty the settings.
    forEachControlId ([this] (const char* id) { parameters.addParameterListener (id, this); });
    settingsDirty = true;
}

RVEQAudioProcessor::~RVEQAudioProcessor()
{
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
void RVEQAudioProcessor::prepareToPlay (double, int)
{
    settingsDirty = true;
}

void RVEQAudioProcessor::releaseResources()
{
}

void RVEQAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    settingsDirty.exchange (false);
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
    return new juce::GenericAudioProcessorEditor (*this);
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
    const auto state = parameters.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void RVEQAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    auto state = juce::ValueTree::fromXml (*xml);
    dropValuesThatAreNotNumbers (state);
    addMissingParameters (state, parameters);
    parameters.replaceState (state);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new RVEQAudioProcessor();
}
