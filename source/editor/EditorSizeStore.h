#pragma once

#include <juce_data_structures/juce_data_structures.h>

class RVEQAudioProcessor;

/** Remembers the editor's window size in two places under the keys "editorWidth" and
    "editorHeight": on the root of the plug-in's state tree, so it travels with the session,
    and in a per-user settings file shared by every instance, which wins when both hold one.
    The tree is reached through the processor under its state lock, because a host saves and
    restores the state on its own thread. Message thread only. */
class EditorSizeStore
{
public:
    struct Size
    {
        int width;
        int height;
    };

    static constexpr int defaultWidth = 1600, defaultHeight = 760;
    static constexpr int minWidth = 800, minHeight = 380;
    static constexpr int maxWidth = 2400, maxHeight = 1140;

    /** Opens the settings file named after the application; the state tree is not touched. */
    EditorSizeStore (RVEQAudioProcessor& processor, const juce::String& applicationName);

    /** Writes the settings file if a change is still pending. */
    ~EditorSizeStore();

    /** The size to open at: the settings file's, else the state tree's, else the default,
        each dimension clamped into the limits. From now on save stores sizes. */
    Size load();

    /** Stores a size, clamped into the limits, in both places; does nothing before load. */
    void save (int width, int height);

private:
    RVEQAudioProcessor& processor;
    std::unique_ptr<juce::PropertiesFile> settingsFile;
    bool restored = false;

    JUCE_DECLARE_NON_COPYABLE (EditorSizeStore)
};
