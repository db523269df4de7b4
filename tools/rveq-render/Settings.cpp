/*
 * Turns presets, state files and parameter text into processor state, and writes the state back
 * out. Presets and state files are checked against ParameterTable, with warnings for unknown or
 * out-of-range values, then restored from a binary blob through setStateInformation. Single
 * parameters are parsed, clamped and set through the parameter tree. closeMatches and editDistance
 * suggest ids for misspelt names, and describeParameters formats the table as text.
 */
#include "Settings.h"

#include "OutputFile.h"

#include "processor/Parameters.h"
#include "processor/StateDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Render
{
namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!", the framework's XML-in-binary header
// 16 MiB; a larger file is refused before it is loaded into memory.
constexpr juce::int64 largestStateFile = 16 * 1024 * 1024;

// A linear search of ParameterTable::entries; returns nullptr for an unknown id.
const ParameterDefinition* findDefinition (const juce::String& id)
{
    for (const auto& definition : ParameterTable::entries)
        if (id == definition.id)
            return &definition;

    return nullptr;
}

juce::String formatValue (float value)
{
    // Three decimals, then trailing zeros and a bare point are removed: 2.5 gives "2.500" and then
    // "2.5", and 10 gives "10".
    return juce::String (value, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

juce::String withUnit (float value, const ParameterDefinition& definition)
{
    const juce::String label (definition.label);
    return formatValue (value) + (label.isEmpty() ? "" : " " + label);
}

juce::String describeRange (const ParameterDefinition& definition)
{
    if (definition.kind == ParameterKind::toggle)
        return "switch, 0 or 1";

    if (definition.kind == ParameterKind::choice)
    {
        // Choices are separated by "|", so "A|B" is described as "0 A, 1 B".
        const auto texts = juce::StringArray::fromTokens (definition.choices, "|", "");
        juce::StringArray numbered;
        for (int i = 0; i < texts.size(); ++i)
            numbered.add (juce::String (i) + " " + texts[i]);
        return numbered.joinIntoString (", ");
    }

    // The unit label appears only after the maximum.
    return formatValue (definition.minimum) + " to " + withUnit (definition.maximum, definition);
}

/** Warns about what the plug-in would silently ignore or clamp in a state document. */
void checkStateDocument (const juce::XmlElement& root, const juce::String& source, juce::StringArray& warnings)
{
    // Only PARAM children are checked; a missing value falls back to the default and so never
    // warns, and meters are exempt from the range check.
    for (const auto* child : root.getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = child->getStringAttribute ("id");
        const auto* definition = findDefinition (id);

        if (definition == nullptr)
        {
            warnings.add (source + " names an unknown parameter \"" + id + "\"; the plug-in ignores it");
            continue;
        }

        const auto value = (float) child->getDoubleAttribute ("value", definition->defaultValue);

        if (definition->kind != ParameterKind::meter && (value < definition->minimum || value > definition->maximum))
            warnings.add (source + " sets " + id + " to " + child->getStringAttribute ("value") + ", outside "
                          + describeRange (*definition) + "; the plug-in clamps it");
    }
}

void restore (RVEQAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    // setStateInformation takes an int size, hence the cast.
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

// Choice texts are tried first, then the toggle words, then a plain number.
std::optional<double> parseNumber (const juce::String& text, const ParameterDefinition& definition)
{
    if (definition.kind == ParameterKind::choice)
    {
        // A choice by its text as well as its number: "--set mid1Placement=Left / Mid".
        const auto texts = juce::StringArray::fromTokens (definition.choices, "|", "");
        // Spaces are removed on both sides and case is ignored, so "left/mid" matches "Left /
        // Mid".
        for (int i = 0; i < texts.size(); ++i)
            if (texts[i].removeCharacters (" ").equalsIgnoreCase (text.removeCharacters (" ")))
                return (double) i;
    }

    if (definition.kind == ParameterKind::toggle)
    {
        if (text.equalsIgnoreCase ("on") || text.equalsIgnoreCase ("true"))
            return 1.0;
        if (text.equalsIgnoreCase ("off") || text.equalsIgnoreCase ("false"))
            return 0.0;
    }

    const auto utf8 = text.trim().toStdString();
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);

    // The whole trimmed text must be a finite number, so "", "3x", "inf" and "nan" are all
    // rejected.
    if (utf8.empty() || end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

// Levenshtein distance kept in one row; diagonal holds the previous row's value at j-1. Example:
// "gain" and "gian" are 2 apart, by two substitutions.
int editDistance (const juce::String& a, const juce::String& b)
{
    std::vector<int> row ((size_t) b.length() + 1);

    for (size_t j = 0; j < row.size(); ++j)
        row[j] = (int) j;

    for (int i = 1; i <= a.length(); ++i)
    {
        auto diagonal = row[0];
        row[0] = i;

        for (int j = 1; j <= b.length(); ++j)
        {
            const auto above = row[(size_t) j];
            const auto substitution = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[(size_t) j] = std::min ({ above + 1, row[(size_t) j - 1] + 1, substitution });
            diagonal = above;
        }
    }

    return row.back();
}
} // namespace

// The preset XML is checked, converted to binary form and restored through setStateInformation. A
// malformed document only adds a warning and leaves the processor as it was.
void applyPreset (RVEQAudioProcessor& processor, const Preset& preset, juce::StringArray& warnings)
{
    if (const auto xml = juce::parseXML (preset.xml))
    {
        checkStateDocument (*xml, "preset " + preset.name, warnings);
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
        restore (processor, blob);
    }
    else
    {
        warnings.add ("preset " + preset.name + " is not a well-formed document; it was not applied");
    }
}

// On failure blob is left untouched; on success it holds the binary form whether the file held a
// blob or plain XML.
juce::Result readStateFile (const juce::File& file, juce::MemoryBlock& blob)
{
    const auto name = file.getFullPathName();

    if (! file.existsAsFile())
        return juce::Result::fail ("state file " + name + (file.isDirectory() ? " is a folder" : " does not exist"));

    if (file.getSize() > largestStateFile)
        return juce::Result::fail ("state file " + name + " is too large to be a state");

    juce::MemoryBlock contents;

    if (! file.loadFileAsData (contents))
        return juce::Result::fail ("cannot read state file " + name);

    // A host's own preset formats wrap the blob, so it is looked for anywhere in the file.
    const auto* bytes = static_cast<const char*> (contents.getData());
    const auto size = (int) contents.getSize();
    std::unique_ptr<juce::XmlElement> xml;
    int blobStart = -1;

    // The first offset whose four bytes, read little-endian, equal the header is taken; the blob
    // then runs from there to the end of the file.
    for (int i = 0; i + 8 < size && blobStart < 0; ++i)
        if (juce::ByteOrder::littleEndianInt (bytes + i) == stateMagic)
            blobStart = i;

    if (blobStart >= 0)
        xml = StateDocument::fromBlob (bytes + blobStart, size - blobStart);
    else
        xml = StateDocument::fromText (contents.toString());

    if (xml == nullptr)
        return juce::Result::fail ("state file " + name
                                   + " holds neither RV-EQ's saved state nor its XML (or it is damaged)");

    // A readable document with any other root tag, such as another plug-in's, is refused.
    if (! xml->hasTagName ("RVEQState"))
        return juce::Result::fail ("state file " + name + " holds the state of something else (<" + xml->getTagName()
                                   + ">), not RV-EQ's");

    blob.reset();

    // A found blob is copied as it is, and XML text is converted, so callers get the same binary
    // form either way.
    if (blobStart >= 0)
        blob.append (bytes + blobStart, (size_t) (size - blobStart));
    else
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);

    return juce::Result::ok();
}

void applyState (RVEQAudioProcessor& processor, const juce::MemoryBlock& blob, const juce::String& source,
                 juce::StringArray& warnings)
{
    // Checking is best effort: a blob that does not parse gets no warnings but is still restored.
    if (const auto xml = StateDocument::fromBlob (blob.getData(), (int) blob.getSize()))
        checkStateDocument (*xml, source, warnings);

    restore (processor, blob);
}

juce::Result applyParameterValue (RVEQAudioProcessor& processor, const juce::String& id, const juce::String& text,
                                  juce::StringArray& warnings)
{
    const auto* definition = findDefinition (id);
    // An id must be both in the table and in the processor's parameter tree.
    auto* parameter = processor.getParameterTree().getParameter (id);

    if (definition == nullptr || parameter == nullptr)
    {
        // One suggestion is offered as "did you mean X?", several as a list, and none leaves only
        // the hint to list them all.
        const auto matches = closeMatches (id);
        juce::String message = "unknown parameter \"" + id + "\"";

        if (matches.size() == 1)
            message << "; did you mean " << matches[0] << "?";
        else if (! matches.isEmpty())
            message << "; did you mean one of " << matches.joinIntoString (", ") << "?";

        return juce::Result::fail (message + " (--list-parameters lists them all)");
    }

    // Meters can appear in a state but cannot be set.
    if (definition->kind == ParameterKind::meter)
        return juce::Result::fail (id + " is a meter the plug-in writes, not a setting");

    const auto value = parseNumber (text, *definition);

    if (! value)
        return juce::Result::fail (
            id + "=" + text + ": \"" + text + "\" is not a number"
            + (definition->kind == ParameterKind::toggle   ? " (switches take 0 or 1, on or off)"
               : definition->kind == ParameterKind::choice ? " (or one of its choices: " + describeRange (*definition) + ")"
                                                           : ""));

    // Compared as the parameter stores it, so a typed 0.2 is not below a stored 0.2f.
    const auto typed = (float) *value;
    // Example: for a range of 0 to 1, "1.5" adds a warning and sets 1.
    const auto clamped = juce::jlimit (definition->minimum, definition->maximum, typed);

    if (clamped != typed)
        warnings.add (id + "=" + text + " is outside " + describeRange (*definition) + "; using "
                      + withUnit (clamped, *definition));

    // The plain value is converted to the parameter's 0-to-1 form before it is set.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (clamped));
    return juce::Result::ok();
}

// Returns at most 8 ids from controlRows, nearest first, or just the one id that differs only in
// case.
juce::StringArray closeMatches (const juce::String& id)
{
    const auto typed = id.toLowerCase();
    std::vector<std::pair<int, juce::String>> scored;

    // A difference in letter case alone is what was meant.
    for (const int i : ParameterTable::controlRows)
        if (id.equalsIgnoreCase (ParameterTable::entries[(size_t) i].id))
            return { ParameterTable::entries[(size_t) i].id };

    for (const int i : ParameterTable::controlRows)
    {
        const juce::String candidate (ParameterTable::entries[(size_t) i].id);
        const auto lower = candidate.toLowerCase();
        const auto distance = editDistance (typed, lower);

        // The allowed distance is 2 for typed ids under 9 characters, 3 for 9 to 11, and so on; a
        // typed "freq" also matches any id containing it.
        if (distance <= std::max (2, typed.length() / 3))
            scored.emplace_back (distance, candidate);
        else if (typed.length() >= 3 && (lower.contains (typed) || typed.contains (lower)))
            scored.emplace_back (distance, candidate);
    }

    // stable_sort keeps table order among equal distances.
    std::stable_sort (scored.begin(), scored.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    juce::StringArray matches;

    for (const auto& match : scored)
        if (matches.size() < 8)
            matches.add (match.second);

    return matches;
}

// Columns are 18, 25 and 24 characters wide; a longer range pushes the default column right
// instead of being cut.
juce::String describeParameters()
{
    juce::String text;
    text << juce::String ("ID").paddedRight (' ', 18) << juce::String ("Name").paddedRight (' ', 25)
         << juce::String ("Range").paddedRight (' ', 24) << "Default\n";

    for (const int i : ParameterTable::controlRows)
    {
        const auto& definition = ParameterTable::entries[(size_t) i];
        // A choice's numbered texts may run past the column.
        const auto range = describeRange (definition);
        text << juce::String (definition.id).paddedRight (' ', 18)
             << juce::String (definition.name).paddedRight (' ', 25) << range.paddedRight (' ', std::max (24, range.length() + 2))
             << withUnit (definition.defaultValue, definition) << "\n";
    }

    return text;
}

// The state is taken from the processor first, then written through an AtomicOutputFile that is
// committed at the end.
juce::Result writeStateFile (RVEQAudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);

    AtomicOutputFile output (file);

    if (const auto opened = output.open(); opened.failed())
        return opened;

    auto& stream = output.getStream();

    // A .xml name gets readable XML text; any other name gets the binary blob whose header
    // readStateFile looks for.
    if (file.hasFileExtension ("xml"))
    {
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()))
            xml->writeTo (stream);
    }
    else
    {
        stream.write (blob.getData(), blob.getSize());
    }

    return output.commit();
}
} // namespace Render
