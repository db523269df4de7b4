#include "StateDocument.h"

#include "NumberText.h"
#include "Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
/** In element content, the framework's parser skips a processing instruction while it looks for
    the next child; finding text instead, it steps back to before the instruction to read the
    text, meets the instruction again and stops, and so goes round forever. Instructions before
    the first element are read as they should be. */
bool hasInstructionInsideAnElement (const char* text, int maxBytes)
{
    auto insideAnElement = false;

    for (int i = 0; i + 1 < maxBytes && text[i] != 0; ++i)
    {
        if (text[i] != '<')
            continue;

        if (text[i + 1] == '?')
        {
            if (insideAnElement)
                return true;
        }
        else if (text[i + 1] != '!')
        {
            insideAnElement = true;
        }
    }

    return false;
}

/** UTF-8 as defined (RFC 3629), up to maxBytes or a zero byte. The framework's own check lets
    through overlong forms, such as C1 B2 for "r", and its strings then keep only part of them:
    a name read that way would be saved as text that is not UTF-8. */
bool isUtf8 (const char* text, int maxBytes)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);

    for (int i = 0; i < maxBytes && bytes[i] != 0;)
    {
        const auto lead = bytes[i];
        int length = 1;
        unsigned char low = 0x80, high = 0xbf; // the range of the byte after the lead

        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xc2 && lead <= 0xdf)
            length = 2;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            length = 3;
            low = lead == 0xe0 ? 0xa0 : 0x80;  // not overlong
            high = lead == 0xed ? 0x9f : 0xbf; // no surrogates
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            length = 4;
            low = lead == 0xf0 ? 0x90 : 0x80;  // not overlong
            high = lead == 0xf4 ? 0x8f : 0xbf; // not past U+10FFFF
        }
        else
            return false;

        if (i + length > maxBytes)
            return false;

        for (int k = 1; k < length; ++k)
        {
            const auto byte = bytes[i + k];
            if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xbf))
                return false;
        }

        i += length;
    }

    return true;
}

/** A state of ours nests two levels deep. */
constexpr int deepestNesting = 32;

/** Whether elements nest more than `limit` deep, as the text shows it (up to maxBytes or a zero
    byte). The framework's parser reads each level with a call of its own, so a deep enough
    document runs out of stack, and turning it into a tree costs the square of its depth. */
bool nestsDeeperThan (const char* text, int maxBytes, int limit)
{
    auto startsWith = [&] (int i, const char* token) {
        for (int k = 0; token[k] != 0; ++k)
            if (i + k >= maxBytes || text[i + k] != token[k])
                return false;
        return true;
    };
    auto skipPast = [&] (int i, const char* token) {
        while (i < maxBytes && text[i] != 0 && ! startsWith (i, token))
            ++i;
        return i;
    };

    auto depth = 0;

    for (int i = 0; i < maxBytes && text[i] != 0; ++i)
    {
        if (text[i] != '<')
            continue;

        if (startsWith (i, "<!--"))
            i = skipPast (i + 4, "-->");
        else if (startsWith (i, "<![CDATA["))
            i = skipPast (i + 9, "]]>");
        else if (startsWith (i, "</"))
            depth = std::max (0, depth - 1);
        else if (! startsWith (i, "<!") && ! startsWith (i, "<?"))
        {
            if (++depth > limit)
                return true;

            // To the end of the start tag, outside quoted values: one that closes itself nests nothing.
            char quote = 0;
            for (++i; i < maxBytes && text[i] != 0; ++i)
            {
                if (quote != 0)
                    quote = text[i] == quote ? 0 : quote;
                else if (text[i] == '"' || text[i] == '\'')
                    quote = text[i];
                else if (text[i] == '>')
                {
                    if (text[i - 1] == '/')
                        --depth;
                    break;
                }
            }
        }
    }

    return false;
}

/** Whether the parser can be given these bytes (up to maxBytes or a zero byte). Only ASCII bytes
    are looked for, which never occur inside a UTF-8 sequence. */
bool isSafeToParse (const char* text, int maxBytes)
{
    return isUtf8 (text, maxBytes) && ! hasInstructionInsideAnElement (text, maxBytes)
           && ! nestsDeeperThan (text, maxBytes, deepestNesting);
}

/** No element of a state of ours carries more than a few attributes. */
constexpr int mostAttributes = 64;

/** An attribute's name as the tree made from the element knows it: one named "base64:" and more,
    whose value decodes, becomes a property of the rest of the name. */
juce::String propertyName (const juce::XmlElement& element, int attribute)
{
    const auto name = element.getAttributeName (attribute);

    if (name.startsWith ("base64:"))
        if (juce::MemoryBlock decoded; decoded.fromBase64Encoding (element.getAttributeValue (attribute)))
            return name.substring (7);

    return name;
}

/** With a property named twice, a restore takes the first value while the next save keeps the
    last, so the session would change at its next reload. An element with more attributes than any
    state of ours carries counts as well: the framework keeps them in a list that every lookup by
    index walks, so comparing thousands of names pair by pair would stall the restore for minutes. */
bool repeatsAnAttribute (const juce::XmlElement& element)
{
    if (element.getNumAttributes() > mostAttributes)
        return true;

    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto name = propertyName (element, i);
        if (names.contains (name))
            return true;
        names.add (name);
    }

    for (const auto* child : element.getChildIterator())
        if (repeatsAnAttribute (*child))
            return true;

    return false;
}

/** The parameters' values are read as numbers by the framework's number parser later on. A value
    that is not a finite number changes nothing, as anywhere else a value arrives as text: its
    child goes, so that its parameter keeps its value as one the state does not name. Nothing else
    is read as a number, and everything else comes back untouched in the next save. */
void makeNumbersReadable (juce::XmlElement& root)
{
    juce::Array<juce::XmlElement*> unreadable;

    for (auto* child : root.getChildIterator())
    {
        if (ParameterTable::indexOf (child->getStringAttribute ("id").toStdString()) < 0
            || ! child->hasAttribute ("value"))
            continue;

        const auto& value = child->getStringAttribute ("value");

        if (! NumberText::finiteNumber (value).has_value())
            unreadable.add (child);
        else if (auto readable = NumberText::withReadableExponent (value); readable != value)
            child->setAttribute ("value", readable);
    }

    for (auto* child : unreadable)
        root.removeChildElement (child, true);
}

std::unique_ptr<juce::XmlElement> checked (std::unique_ptr<juce::XmlElement> xml)
{
    if (xml == nullptr || repeatsAnAttribute (*xml))
        return nullptr;

    makeNumbersReadable (*xml);
    return xml;
}
} // namespace

std::unique_ptr<juce::XmlElement> StateDocument::fromBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr)
        return nullptr;

    // The framework's form: a magic number, the text's length, the text. Shorter blobs the
    // framework refuses itself; the check covers the bytes it would decode.
    if (sizeInBytes > 8)
    {
        const auto* bytes = static_cast<const char*> (data);
        const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

        if (length > 0 && ! isSafeToParse (bytes + 8, std::min (length, sizeInBytes - 8)))
            return nullptr;
    }

    return checked (juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes));
}

std::unique_ptr<juce::XmlElement> StateDocument::fromText (const juce::String& text)
{
    if (! isSafeToParse (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()))
        return nullptr;

    return checked (juce::parseXML (text));
}
