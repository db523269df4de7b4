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

/** Points HOME at a new empty folder while it lives, so that the settings file an editor
    keeps lands there: tests never read or write the user's own files, nor each other's. */
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()
    {
        if (const auto* home = std::getenv ("HOME"))
        {
            hadHome = true;
            previous = home;
        }

        setenv ("HOME", folder.get().getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTemporaryHome()
    {
        if (hadHome)
            setenv ("HOME", previous.c_str(), 1);
        else
            unsetenv ("HOME");
    }

    ScopedTemporaryHome (const ScopedTemporaryHome&) = delete;
    ScopedTemporaryHome& operator= (const ScopedTemporaryHome&) = delete;

    const juce::File& get() const noexcept { return folder.get(); }

    /** Where the editor keeps its window size on Linux. */
    juce::File settingsFile() const { return folder.getChildFile ("Brimvane/RV-EQ.settings"); }

private:
    TemporaryFolder folder { "rveq-home" };
    bool hadHome = false;
    std::string previous;
};
