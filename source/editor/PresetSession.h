#pragma once

#include "processor/PluginProcessor.h"
#include "processor/PresetLibrary.h"

#include <optional>
#include <vector>

/** The preset in use in one instance: loads presets with host gestures, saves the settings as
    user presets, and tells whether the settings still are the preset's. A preset covers every
    control but the bypass, which stays where the user put it. Which preset is in use is kept on
    the state tree as one property, absent until a preset is first loaded or saved, so that a
    session reopens showing it and the state is otherwise what it always was.
    Message thread only. */
class PresetSession
{
public:
    PresetSession (RVEQAudioProcessor& processor, juce::File userFolder);

    /** The state tree's property that names the preset in use, "factory:NAME" or "user:NAME". */
    static inline const juce::Identifier presetProperty { "preset" };

    const PresetLibrary& getLibrary() const noexcept { return library; }

    /** Told of each load, with a way to name the preset in use before it (false) or after it
        (true) again: the window's history keeps it with the parameters the load set. */
    std::function<void (std::function<void (bool after)>)> recordStateChange;

    /** Sets each control whose value differs from the preset's with a host gesture, all within
        the current event, so that the window's history takes the load as one step, and makes the
        preset the one in use. A damaged or vanished preset changes nothing. */
    juce::Result load (const PresetLibrary::Entry& entry);

    /** Saves the settings in use as a user preset, replacing one of that name, and makes it the
        one in use. */
    juce::Result saveAs (const juce::String& name);

    /** Renames the user preset in use. */
    juce::Result renameCurrent (const juce::String& name);

    /** Deletes the user preset in use; afterwards none is. */
    juce::Result deleteCurrent();

    /** The preset in use, if it still exists. */
    std::optional<PresetLibrary::Entry> current();

    /** The name the window shows for the preset in use, also when its file has gone; empty when
        no preset has been used. */
    juce::String currentLabel();

    /** True when the preset in use is a user preset (which can be renamed and deleted). */
    bool currentIsUserPreset();

    /** True once any control differs from the preset in use, or when that preset can no longer
        be read; false when none is in use. */
    bool isChanged();

    /** The settings in use as a preset document: every control but the bypass. */
    std::unique_ptr<juce::XmlElement> documentOfSettings() const;

private:
    struct Key
    {
        PresetLibrary::Kind kind;
        juce::String name;
    };

    std::optional<Key> storedKey();
    juce::String storedKeyText();
    void storeKeyText (const juce::String& text);
    void storeKey (const std::optional<Key>& key);
    std::vector<float> currentValues() const;

    RVEQAudioProcessor& processor;
    PresetLibrary library;

    // The values of the preset in use, read once per preset rather than at every comparison.
    juce::String cachedKeyText;
    std::optional<std::vector<float>> cachedValues;
};
