#pragma once

#include <juce_core/juce_core.h>

namespace Render
{
/** A file written under a temporary name beside its destination and renamed
    over it only once complete, so that the destination is never partial or
    damaged. Until committed, destroying it removes the temporary file. */
class AtomicOutputFile
{
public:
    explicit AtomicOutputFile (const juce::File& destination);
    ~AtomicOutputFile();

    /** Creates the temporary file and its stream. */
    juce::Result open();

    /** The open stream. */
    juce::FileOutputStream& getStream() noexcept { return *stream; }

    /** A stream that writes into this file, for an owner such as an audio writer
        that deletes its stream when done: this file stays open until commit, which
        then sees any failure of the final writes. */
    std::unique_ptr<juce::OutputStream> createSharedStream();

    /** Flushes, closes and renames the temporary file over the destination. */
    juce::Result commit();

    const juce::File& getTemporaryFile() const noexcept { return temporary; }

private:
    juce::File destination;
    juce::File temporary;
    std::unique_ptr<juce::FileOutputStream> stream;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (AtomicOutputFile)
};

/** True when both names lead to the same file, through links or different spellings. */
bool isSameFile (const juce::File& a, const juce::File& b);

/** Checks that a file can be created at this name, or the existing one replaced:
    not a folder, in a folder that exists, not read-only. `role` names it in the message. */
juce::Result checkReplaceable (const juce::File& file, const juce::String& role);
} // namespace Render
