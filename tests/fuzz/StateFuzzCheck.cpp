#include "StateFuzzCheck.h"

#include "processor/Parameters.h"
#include "processor/StateDocument.h"

#include <cmath>
#include <limits>
#include <vector>

namespace state_fuzzing
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

std::vector<float> plainValues (RVEQAudioProcessor& processor)
{
    std::vector<float> values;

    for (const auto& definition : ParameterTable::entries)
        values.push_back (processor.getParameterTree().getRawParameterValue (definition.id)->load());

    return values;
}

/** Every control away from its default, on its grid, so that any change a restore makes shows. */
void moveControlsOffTheirDefaults (RVEQAudioProcessor& processor)
{
    for (int i = 0; i < ParameterTable::numControls; ++i)
    {
        auto* parameter = processor.getParameterTree().getParameter (ParameterTable::entries[(size_t) i].id);
        const auto fraction = std::fmod (0.2f + 0.618034f * (float) i, 1.0f);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (parameter->convertFrom0to1 (fraction)));
    }
}

juce::String describeValues (const std::vector<float>& before, const std::vector<float>& after)
{
    juce::String text;

    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i] && ! (std::isnan (before[i]) && std::isnan (after[i])))
            text << " " << ParameterTable::entries[i].id << ": " << juce::String (before[i], 9) << " -> "
                 << juce::String (after[i], 9) << ";";

    return text;
}

juce::String checkRanges (const std::vector<float>& values, const char* when)
{
    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto& definition = ParameterTable::entries[i];

        if (! std::isfinite (values[i]) || values[i] < definition.minimum || values[i] > definition.maximum)
            return juce::String ("parameter ") + definition.id + " is " + juce::String (values[i], 9) + " " + when;
    }

    return {};
}

/** Whether the bytes are a blob whose document has our root type, in any letter case. The
    document is read as the processor reads it, past the framework parser's faults (see
    StateDocument.h), which would otherwise stop the fuzzer here. */
bool isOurDocument (const void* data, std::size_t size)
{
    const auto xml = StateDocument::fromBlob (data, (int) size);
    return xml != nullptr && xml->hasTagName ("RVEQState");
}
} // namespace

StateChecker::StateChecker()
{
    moveControlsOffTheirDefaults (processor);
    startingState = processor.getParameterTree().copyState();
    startingValues = plainValues (processor);
}

void StateChecker::reset (RVEQAudioProcessor& target)
{
    target.getParameterTree().replaceState (startingState.createCopy());
    target.prepareToPlay (sampleRate, blockSize);
}

juce::String StateChecker::check (const void* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return {};

    reset (processor);
    const auto before = plainValues (processor);

    if (before != startingValues)
        return "the processor did not return to its starting settings:" + describeValues (startingValues, before);

    processor.setStateInformation (data, (int) size);
    const auto restored = plainValues (processor);

    if (! isOurDocument (data, size) && restored != before)
        return "a blob without our document changed parameters:" + describeValues (before, restored);

    if (auto problem = checkRanges (restored, "after the restore"); problem.isNotEmpty())
        return problem;

    // A block at full scale with every restored setting: a square wave on the left, a sine on the right.
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        buffer.setSample (0, i, (i / 16) % 2 == 0 ? 1.0f : -1.0f);
        buffer.setSample (1, i, (float) std::sin (0.05 * i));
    }

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < blockSize; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return "output sample " + juce::String (i) + " of channel " + juce::String (c) + " is not finite";

    const auto afterBlock = plainValues (processor);
    if (auto problem = checkRanges (afterBlock, "after a block"); problem.isNotEmpty())
        return problem;

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    if (! isOurDocument (saved.getData(), saved.getSize()))
        return "the saved state is not a blob of our document";

    reset (other);
    other.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto reloaded = plainValues (other);

    if (reloaded != afterBlock)
        return "the state saved after the restore restored differently:" + describeValues (afterBlock, reloaded);

    return {};
}
} // namespace state_fuzzing
