#include "StateFuzzCheck.h"

#include "processor/Parameters.h"
#include "processor/StateDocument.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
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
    for (const int i : ParameterTable::controlRows)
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

/** Whether the bytes could hold a document with our root element, decided without the parser
    under test: a blob of the framework's binary form whose text names the root type, in any
    letter case, as the name of the first element after the prolog (the XML declaration, comments,
    processing instructions), which may stand apart from its '<' as the parser allows. Where the
    text is too odd to follow, any mention of the name counts, so the check never calls a possible
    document foreign. */
bool mayBeOurDocument (const void* data, std::size_t size)
{
    if (size <= 8)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    if (std::memcmp (bytes, "VC2!", 4) != 0)
        return false;

    // Only the bytes the length field covers are the document's (a negative length is none).
    std::int32_t length = 0;
    std::memcpy (&length, bytes + 4, 4);
    if (length <= 0)
        return false;

    const auto* text = bytes + 8;
    const auto end = std::min ((std::size_t) length, size - 8);
    const auto textEnd = std::find (text, text + end, '\0') - text;
    const std::string document (text, (std::size_t) textEnd);

    auto lower = document;
    std::transform (lower.begin(), lower.end(), lower.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    const std::string root = "rveqstate";

    if (lower.find (root) == std::string::npos)
        return false;

    // Whitespace (and a byte-order mark), comments and processing instructions: the parser skips
    // them before the first element and again between its '<' and its name. False when one never
    // ends, which is too odd to follow.
    std::size_t i = 0;
    const auto skipGap = [&] {
        for (;;)
        {
            while (i < lower.size() && (std::isspace ((unsigned char) lower[i]) || (unsigned char) lower[i] >= 0x80))
                ++i;

            const auto isComment = lower.compare (i, 4, "<!--") == 0;
            if (! isComment && lower.compare (i, 2, "<?") != 0)
                return true;

            const auto close = isComment ? "-->" : "?>";
            const auto found = lower.find (close, i + (isComment ? 4 : 2));
            if (found == std::string::npos)
                return false;

            i = found + std::strlen (close);
        }
    };

    if (! skipGap() || i >= lower.size() || lower[i] != '<' || lower.compare (i, 2, "<!") == 0)
        return true; // odd, or a document type declaration with brackets of its own: the mention above decides

    ++i;
    if (! skipGap())
        return true;

    // The name runs as long as the characters of an XML name do.
    const auto nameStart = i;
    while (i < lower.size() && (std::isalnum ((unsigned char) lower[i]) || std::strchr ("_-:.", lower[i]) != nullptr))
        ++i;

    return lower.compare (nameStart, i - nameStart, root) == 0;
}

/** Whether the bytes are a blob whose document has our root type, as the processor reads it. */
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

    if (! mayBeOurDocument (data, size) && restored != before)
        return "a blob without our root element changed parameters:" + describeValues (before, restored);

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

    if (! mayBeOurDocument (saved.getData(), saved.getSize()) || ! isOurDocument (saved.getData(), saved.getSize()))
        return "the saved state is not a blob of our document";

    reset (other);
    other.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto reloaded = plainValues (other);

    if (reloaded != afterBlock)
        return "the state saved after the restore restored differently:" + describeValues (afterBlock, reloaded);

    return {};
}
} // namespace state_fuzzing
