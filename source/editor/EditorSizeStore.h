#pragma once

#include "EditorLayout.h"

#include <juce_data_structures/juce_data_structures.h>

class RVEQAudioProcessor;

/** Remembers the editor's window size in two places under the keys "editorWidth" and
    "editorHeight": on the root of the plug-in's state tree, so it travels with the session,
    and in a settings file shared by every instance that opens it, which wins when both hold
    one. The owner says where that file lies: the plug-in's window uses the user's own
    (defaultSettingsFile), a test or a tool one in a folder of its own.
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

    // The design size, and half and one and a half times it.
    static constexpr int defaultWidth = EditorLayout::referenceWidth, defaultHeight = EditorLayout::referenceHeight;
    static constexpr int minWidth = defaultWidth / 2, minHeight = defaultHeight / 2;
    static constexpr int maxWidth = defaultWidth * 3 / 2, maxHeight = defaultHeight * 3 / 2;

    /** Opens the settings file at the given place (it need not exist yet); the state tree is
        not touched. */
    EditorSizeStore (RVEQAudioProcessor& processor, const juce::File& settingsFile);

    /** The per-user settings file every instance shares: ~/Brimvane/RV-EQ.settings on Linux,
        the user's application data folder elsewhere. */
    static juce::File defaultSettingsFile();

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
