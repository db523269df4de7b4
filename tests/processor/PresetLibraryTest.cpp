#include "processor/FactoryPresets.h"
#include "processor/Parameters.h"
#include "processor/PresetLibrary.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
juce::XmlElement documentSetting (const char* id, float value)
{
    juce::XmlElement document ("RVEQState");
    auto* parameter = document.createNewChildElement ("PARAM");
    parameter->setAttribute ("id", id);
    parameter->setAttribute ("value", value);
    return document;
}

juce::StringArray userNames (const PresetLibrary& library)
{
    juce::StringArray names;
    for (const auto& entry : library.entries())
        if (entry.kind == PresetLibrary::Kind::user)
            names.add (entry.name + (entry.damaged ? " (damaged)" : ""));
    return names;
}

size_t indexOfRow (const char* id)
{
    for (size_t k = 0; k < ParameterTable::controlRows.size(); ++k)
        if (juce::String (ParameterTable::entries[(size_t) ParameterTable::controlRows[k]].id) == id)
            return k;
    return ParameterTable::controlRows.size();
}
} // namespace

TEST (PresetLibrary, UserPresetsAreSavedListedRenamedAndDeletedInTheirFolder)
{
    TemporaryFolder home;
    const PresetLibrary library (home.getChildFile ("RV-EQ Presets"));

    // No folder yet: the factory presets alone, in their order.
    const auto factoryOnly = library.entries();
    ASSERT_EQ (factoryOnly.size(), FactoryPresets::all().size());
    EXPECT_EQ (factoryOnly.front().name, FactoryPresets::all().front().name);

    ASSERT_TRUE (library.save ("vocal 10", documentSetting ("mid1Gain", 4.0f)).wasOk());
    ASSERT_TRUE (library.save ("Vocal 9", documentSetting ("mid1Gain", 2.0f)).wasOk());
    ASSERT_TRUE (library.save ("Bass", documentSetting ("lowGain", 3.0f)).wasOk());
    EXPECT_TRUE (home.getChildFile ("RV-EQ Presets/Bass.xml").existsAsFile()) << "one file each, named after the preset";
    EXPECT_EQ (userNames (library), juce::StringArray ({ "Bass", "Vocal 9", "vocal 10" })) << "after the factory's, as people sort";

    // What is read back is what an instance takes from it.
    const auto bass = library.find (PresetLibrary::Kind::user, "bass");
    ASSERT_TRUE (bass.has_value());
    const auto document = library.document (*bass);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (PresetLibrary::valuesOf (*document)[indexOfRow ("lowGain")], 3.0f);
    EXPECT_EQ (PresetLibrary::valuesOf (*document)[indexOfRow ("mid1Gain")], 0.0f) << "not named: its default";

    // Saving a name again, in any letter case, replaces that preset.
    ASSERT_TRUE (library.save ("BASS", documentSetting ("lowGain", -3.0f)).wasOk());
    EXPECT_EQ (userNames (library), juce::StringArray ({ "BASS", "Vocal 9", "vocal 10" }));

    // A rename never overwrites another preset; a change of letter case is a rename.
    EXPECT_TRUE (library.rename ("Vocal 9", "vocal 10").failed());
    EXPECT_TRUE (library.rename ("nothing", "x").failed());
    ASSERT_TRUE (library.rename ("Vocal 9", "Lead").wasOk());
    ASSERT_TRUE (library.rename ("BASS", "Bass").wasOk());
    EXPECT_EQ (userNames (library), juce::StringArray ({ "Bass", "Lead", "vocal 10" }));

    ASSERT_TRUE (library.remove ("lead").wasOk());
    EXPECT_TRUE (library.remove ("lead").failed());
    EXPECT_EQ (userNames (library), juce::StringArray ({ "Bass", "vocal 10" }));
}

TEST (PresetLibrary, ADamagedFileIsListedAndLeftAsItIs)
{
    TemporaryFolder home;
    const auto folder = home.getChildFile ("RV-EQ Presets");
    ASSERT_TRUE (folder.createDirectory());

    struct Case
    {
        const char* file;
        juce::String content;
    };
    const Case cases[] {
        { "garbage.xml", "not a preset at all" },
        { "cut short.xml", "<RVEQState><PARAM id=\"mid1Gain\" val" },
        { "another plug-in.xml", "<OtherState><PARAM id=\"mid1Gain\" value=\"3\"/></OtherState>" },
        { "huge.xml", "<RVEQState>" + juce::String::repeatedString ("<!-- padding -->", 70000) + "</RVEQState>" },
    };
    for (const auto& c : cases)
        ASSERT_TRUE (folder.getChildFile (c.file).replaceWithText (c.content));
    ASSERT_TRUE (folder.getChildFile ("notes.txt").replaceWithText ("not listed"));

    const PresetLibrary library (folder);
    EXPECT_EQ (userNames (library), juce::StringArray ({ "another plug-in (damaged)", "cut short (damaged)",
                                                         "garbage (damaged)", "huge (damaged)" }));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto entry = library.find (PresetLibrary::Kind::user, juce::File (c.file).getFileNameWithoutExtension());
        ASSERT_TRUE (entry.has_value());
        EXPECT_EQ (library.document (*entry), nullptr);
        EXPECT_EQ (folder.getChildFile (c.file).loadFileAsString(), c.content) << "untouched";
    }
}

TEST (PresetLibrary, ANameNeverLeavesTheFolder)
{
    TemporaryFolder home;
    const auto folder = home.getChildFile ("RV-EQ Presets");
    const PresetLibrary library (folder);

    for (const auto* name : { "", "  ", " padded", ".hidden", "../outside", "a/b", "a\\b", "what?", "C:drive" })
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (PresetLibrary::problemWithName (name).isNotEmpty());
        EXPECT_TRUE (library.save (name, documentSetting ("mid1Gain", 1.0f)).failed());
    }
    EXPECT_TRUE (library.save (juce::String::repeatedString ("x", 65), documentSetting ("mid1Gain", 1.0f)).failed());

    ASSERT_TRUE (library.save ("Kept", documentSetting ("mid1Gain", 1.0f)).wasOk());
    EXPECT_TRUE (library.rename ("Kept", "../outside").failed());

    juce::Array<juce::File> everything;
    home.get().findChildFiles (everything, juce::File::findFilesAndDirectories, true);
    EXPECT_EQ (everything.size(), 2) << "the folder and the one preset, nothing beside them";

    for (const auto* name : { "Lead vocal (bright)", "Kick - 2", "Überhöhung", "x" })
        EXPECT_TRUE (PresetLibrary::problemWithName (juce::CharPointer_UTF8 (name)).isEmpty()) << name;
}

TEST (PresetLibrary, NamesFindFactoryPresetsFirstThenTheUsers)
{
    TemporaryFolder home;
    const PresetLibrary library (home.getChildFile ("RV-EQ Presets"));
    ASSERT_TRUE (library.save ("telephone", documentSetting ("mid1Gain", 1.0f)).wasOk());
    ASSERT_TRUE (library.save ("Mine", documentSetting ("mid1Gain", 1.0f)).wasOk());

    struct Case
    {
        const char* typed;
        PresetLibrary::Kind kind;
        const char* name;
    };
    for (const auto& c : { Case { "telephone", PresetLibrary::Kind::factory, "telephone" },
                           Case { "Lead Vocal", PresetLibrary::Kind::factory, "lead-vocal" },
                           Case { "mine", PresetLibrary::Kind::user, "Mine" } })
    {
        SCOPED_TRACE (c.typed);
        const auto entry = library.findByName (c.typed);
        ASSERT_TRUE (entry.has_value());
        EXPECT_EQ (entry->kind, c.kind);
        EXPECT_EQ (entry->name, c.name);
    }
    EXPECT_FALSE (library.findByName ("nothing").has_value());
}
