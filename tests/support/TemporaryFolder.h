#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

/** A new folder under the system's temporary folder, made by mkdtemp so that no two processes
    (ctest runs tests in parallel) ever share one, and removed with everything in it. */
class TemporaryFolder
{
public:
    explicit TemporaryFolder (const char* prefix = "rveq-test")
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile (juce::String (prefix) + "-XXXXXX")
                           .getFullPathName()
                           .toStdString();

        if (mkdtemp (pattern.data()) != nullptr)
            folder = juce::File (pattern);
    }

    ~TemporaryFolder()
    {
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;

    /** The folder; an invalid file if it could not be made. */
    const juce::File& get() const noexcept { return folder; }
    juce::File getChildFile (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};
