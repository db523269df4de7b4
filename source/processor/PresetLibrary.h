#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

/** The presets a user picks from: the factory presets, then the user's own, one file each in a
    folder of theirs, in the XML form of the factory presets. The folder is read again on every
    call, because the user, or another instance, may change it at any time. A user file that is
    not a state document is listed as damaged and never read as settings, written or removed
    unless the user asks for that file by name. */
class PresetLibrary
{
public:
    enum class Kind
    {
        factory,
        user
    };

    struct Entry
    {
        Kind kind;
        juce::String name;  // factory: its file name, "lead-vocal"; user: the file name without ".xml"
        juce::String label; // what a menu shows: a factory preset's label, a user preset's name
        juce::File file;    // a user preset's file
        bool damaged = false;
    };

    /** The user's presets are the ".xml" files in `userFolder`, which need not exist yet. */
    explicit PresetLibrary (juce::File userFolder);

    const juce::File& getUserFolder() const noexcept { return userFolder; }

    /** The factory presets sorted by name, then the user's, sorted by name as people sort. */
    std::vector<Entry> entries() const;

    /** The preset of that kind and name, the name compared without regard to case. */
    std::optional<Entry> find (Kind kind, const juce::String& name) const;

    /** The preset a person means by a name: a factory preset's name or label, else a user
        preset's name, each compared without regard to case. */
    std::optional<Entry> findByName (const juce::String& name) const;

    /** The preset's state document; null for a damaged or vanished user preset. */
    std::unique_ptr<juce::XmlElement> document (const Entry& entry) const;

    /** Every control's value (ParameterTable::controlRows order) that an instance takes from
        the document, as a host restoring it would set them: those it does not name at their
        defaults. */
    static std::vector<float> valuesOf (const juce::XmlElement& document);

    /** Why `name` cannot name a user preset, or an empty string when it can: it must not be
        empty, start with a dot, be longer than 64 characters, or hold characters that some file
        system would refuse. */
    static juce::String problemWithName (const juce::String& name);

    /** Writes a user preset, replacing one of that name (whatever its letter case). */
    juce::Result save (const juce::String& name, const juce::XmlElement& document) const;

    /** Renames a user preset; fails when another preset has the new name. */
    juce::Result rename (const juce::String& from, const juce::String& to) const;

    /** Deletes a user preset's file. */
    juce::Result remove (const juce::String& name) const;

private:
    std::vector<Entry> userEntries() const;

    juce::File userFolder;
};
