#include "HostInstance.h"

#include <cmath>

namespace
{
/** The controls chunk: for each host parameter, its ID as a zero-terminated
    UTF-8 string, then its normalised value as a little-endian float. */
void writeValue (juce::MemoryOutputStream& out, const juce::String& id, float value)
{
    out.writeString (id);
    out.writeFloat (value);
}
} // namespace

HostInstance::HostInstance (juce::AudioProcessor& processorToDrive, ParameterReport reportToHost)
    : processor (processorToDrive),
      report (std::move (reportToHost))
{
}

void HostInstance::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (masterBypass.load())
        processor.processBlockBypassed (buffer, midi);
    else
        processor.processBlock (buffer, midi);
}

juce::AudioProcessorParameter* HostInstance::findParameter (const juce::String& id) const
{
    for (auto* parameter : processor.getParameters())
        if (! HostDescription::isMeterCategory (parameter->getCategory()))
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                if (withId->getParameterID() == id)
                    return parameter;

    return nullptr;
}

bool HostInstance::setParameter (const juce::String& id, float value)
{
    if (id == HostDescription::masterBypassId)
    {
        masterBypass = value >= 0.5f;
        return true;
    }

    if (auto* parameter = findParameter (id))
    {
        parameter->setValueNotifyingHost (value);
        return true;
    }

    return false;
}

float HostInstance::getParameter (const juce::String& id) const
{
    if (id == HostDescription::masterBypassId)
        return masterBypass.load() ? 1.0f : 0.0f;

    if (auto* parameter = findParameter (id))
        return parameter->getValue();

    return 0.0f;
}

int HostInstance::getChunkSize (std::uint32_t chunkId)
{
    auto& buffer = chunkBuffers.get();

    if (chunkId == HostDescription::stateChunkId)
        processor.getStateInformation (buffer.data);
    else if (chunkId == HostDescription::controlsChunkId)
        fillControlsChunk (buffer.data);
    else
        return -1;

    buffer.chunkId = chunkId;
    return (int) buffer.data.getSize();
}

const juce::MemoryBlock* HostInstance::getChunk (std::uint32_t chunkId)
{
    const auto& buffer = chunkBuffers.get();
    return buffer.chunkId == chunkId ? &buffer.data : nullptr;
}

bool HostInstance::setChunk (std::uint32_t chunkId, const void* data, int size)
{
    if (chunkId == HostDescription::stateChunkId)
    {
        processor.setStateInformation (data, size);
        reportParameters();
        return true;
    }

    if (chunkId == HostDescription::controlsChunkId)
    {
        restoreControlsChunk (data, size);
        return true;
    }

    return false;
}

void HostInstance::reportParameters()
{
    if (report == nullptr)
        return;

    for (auto* parameter : processor.getParameters())
        if (! HostDescription::isMeterCategory (parameter->getCategory()))
            report (HostDescription::hostParameterFor (*parameter).id, parameter->getValue());
}

void HostInstance::fillControlsChunk (juce::MemoryBlock& destination) const
{
    juce::MemoryOutputStream out (destination, false);

    for (auto* parameter : processor.getParameters())
        if (! HostDescription::isMeterCategory (parameter->getCategory()))
            writeValue (out, HostDescription::hostParameterFor (*parameter).id, parameter->getValue());

    writeValue (out, HostDescription::masterBypassId, masterBypass.load() ? 1.0f : 0.0f);
}

void HostInstance::restoreControlsChunk (const void* data, int size)
{
    juce::MemoryInputStream in (data, (size_t) juce::jmax (0, size), false);

    while (! in.isExhausted())
    {
        const auto id = in.readString();
        if (in.getNumBytesRemaining() < 4)
            break;

        const auto value = in.readFloat();
        if (std::isfinite (value))
            setParameter (id, juce::jlimit (0.0f, 1.0f, value));
    }
}
