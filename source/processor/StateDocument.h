#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Reading a saved state's document without the framework's parser faults. The parser trusts its
    input: it reads past the end of text that is not UTF-8, never returns from an element whose
    content holds a processing instruction followed by text, and keeps an attribute named twice
    (also when once as "base64:" and the name, which the tree reads as the same property). No
    state of ours has any of these, so such input is refused before or after parsing. An exponent
    the framework's number parser would overflow on is rewritten in a parameter's value (see
    NumberText); nothing else is changed. */
namespace StateDocument
{
/** The document in a blob of the framework's binary form (AudioProcessor::copyXmlToBinary), or
    null when the blob holds none or only one of the kinds above. */
std::unique_ptr<juce::XmlElement> fromBlob (const void* data, int sizeInBytes);

/** The document in XML text, or null as for fromBlob. */
std::unique_ptr<juce::XmlElement> fromText (const juce::String& text);
} // namespace StateDocument
