#include "EditorTestHelpers.h"
#include "processor/FactoryPresets.h"

#include <gtest/gtest.h>

using namespace editor_testing;
using namespace testing_helpers;
namespace Id = ParameterIds;
using Kind = HostRecorder::Kind;

namespace
{
struct MenuItem
{
    int id;
    juce::String text;
    bool enabled;
};

std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (! item.isSeparator && ! item.isSectionHeader)
            items.push_back ({ item.itemID, item.text, item.isEnabled });
    }
    return items;
}

/** The item whose text begins with `text`; fails the test when the menu has none. */
MenuItem itemStartingWith (PresetMenu& menu, const juce::String& text)
{
    for (const auto& item : itemsOf (menu.createMenu()))
        if (item.text.startsWith (text))
            return item;

    ADD_FAILURE() << "no menu item " << text;
    return { 0, {}, false };
}

juce::String stateProperty (RVEQAudioProcessor& processor, const juce::Identifier& name)
{
    const auto blob = saveState (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    return xml != nullptr ? xml->getStringAttribute (name, "(none)") : "(no state)";
}
} // namespace

TEST_F (EditorTest, AFactoryPresetLoadsWithGesturesAndShowsUntilTheSettingsDifferFromIt)
{
    auto& menu = editor->getPresetMenu();
    EXPECT_EQ (menu.getShownText(), "PRESETS");
    EXPECT_EQ (stateProperty (processor, PresetSession::presetProperty), "(none)") << "unused, the state is unchanged";

    setPlainValue (processor, Id::bypass, 1.0f);
    setPlainValue (processor, Id::lowMidGain, 2.0f);
    const auto before = allPlainValues (processor);

    {
        HostRecorder host (processor);
        menu.choose (itemStartingWith (menu, "Lead vocal").id);

        // Every control the preset sets, and no other, the bypass left where it was.
        const auto* preset = FactoryPresets::find ("lead-vocal");
        ASSERT_NE (preset, nullptr);
        const auto target = PresetLibrary::valuesOf (*juce::parseXML (preset->xml));
        for (size_t k = 0; k < ParameterTable::controlRows.size(); ++k)
        {
            const auto row = (size_t) ParameterTable::controlRows[k];
            const auto* id = ParameterTable::entries[row].id;
            SCOPED_TRACE (id);
            if (juce::String (id) == Id::bypass)
            {
                EXPECT_EQ (plainValue (processor, id), 1.0f);
                EXPECT_EQ (host.count (Kind::change, id), 0);
                continue;
            }

            EXPECT_EQ (plainValue (processor, id), target[k]);
            if (target[k] != before[row])
            {
                EXPECT_TRUE (host.isFramedByOneGesture (id));
            }
            else
            {
                EXPECT_EQ (host.count (Kind::begin, id), 0);
            }
        }
    }

    editor->timerCallback();
    EXPECT_EQ (menu.getShownText(), "Lead vocal");

    const auto gain = plainValue (processor, Id::mid1Gain);
    setPlainValue (processor, Id::mid1Gain, gain + 1.0f);
    editor->timerCallback();
    EXPECT_EQ (menu.getShownText(), "Lead vocal *");
    setPlainValue (processor, Id::bypass, 0.0f);
    setPlainValue (processor, Id::mid1Gain, gain);
    editor->timerCallback();
    EXPECT_EQ (menu.getShownText(), "Lead vocal") << "back to the preset; the bypass is not part of it";

    // The preset in use travels with the session.
    setPlainValue (processor, Id::mid1Gain, gain + 1.0f);
    RVEQAudioProcessor other;
    restoreState (other, saveState (processor));
    RVEQAudioProcessorEditor otherEditor (other, settingsFile());
    EXPECT_EQ (otherEditor.getPresetMenu().getShownText(), "Lead vocal *");
}

TEST_F (EditorTest, UserPresetsAreSavedBesideTheSettingsFileAndManagedFromTheMenu)
{
    auto& menu = editor->getPresetMenu();
    const auto folder = settingsFile().getSiblingFile ("RV-EQ Presets");
    std::vector<juce::String> questions;
    menu.askToConfirm = [&questions] (const juce::String& question, const juce::String&, std::function<void()> yes) {
        questions.push_back (question);
        yes();
    };
    auto typeName = [&menu] (bool renaming, const juce::String& name) {
        menu.startNaming (renaming);
        EXPECT_TRUE (menu.getNameEditor().isVisible());
        menu.getNameEditor().setText (name);
        menu.finishNaming (true);
        EXPECT_FALSE (menu.getNameEditor().isVisible());
    };

    // Save as: a file of the factory presets' form, every control but the bypass.
    setPlainValue (processor, Id::mid1Gain, 4.5f);
    setPlainValue (processor, Id::highPass, 123.4f);
    typeName (false, "My mix");
    const auto file = folder.getChildFile ("My mix.xml");
    ASSERT_TRUE (file.existsAsFile());
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "RVEQState");
    EXPECT_EQ (xml->getNumChildElements(), ParameterTable::numControls - 1);
    EXPECT_EQ (xml->getChildByAttribute ("id", Id::bypass), nullptr);
    EXPECT_EQ (PresetLibrary::valuesOf (*xml)[0], plainValue (processor, ParameterTable::entries[0].id));
    EXPECT_EQ (menu.getShownText(), "My mix");

    // Save: the preset in use takes the settings once they differ from it.
    EXPECT_FALSE (itemStartingWith (menu, "Save \"My mix\"").enabled);
    setPlainValue (processor, Id::mid1Gain, -2.0f);
    editor->timerCallback();
    EXPECT_EQ (menu.getShownText(), "My mix *");
    menu.choose (itemStartingWith (menu, "Save \"My mix\"").id);
    EXPECT_EQ (menu.getShownText(), "My mix");
    EXPECT_EQ (juce::parseXML (file)->getChildByAttribute ("id", Id::mid1Gain)->getDoubleAttribute ("value"), -2.0);

    // Save as over another preset asks first.
    typeName (false, "Second");
    typeName (false, "my MIX");
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0], "Replace \"My mix\"?");

    // Rename and delete work on the preset in use.
    typeName (true, "Renamed");
    EXPECT_EQ (menu.getShownText(), "Renamed");
    menu.choose (itemStartingWith (menu, "Delete").id);
    EXPECT_EQ (questions.back(), "Delete \"Renamed\"?");
    EXPECT_EQ (menu.getShownText(), "PRESETS");
    EXPECT_FALSE (itemStartingWith (menu, "Rename").enabled) << "a factory preset or none cannot be renamed";

    juce::StringArray files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false))
        files.add (entry.getFile().getFileName());
    EXPECT_EQ (files, juce::StringArray ({ "Second.xml" }));

    // A name that cannot be a file is refused, and the box says why.
    typeName (false, "a/b");
    EXPECT_TRUE (menu.getShownText().contains ("cannot hold")) << menu.getShownText();
}

TEST_F (EditorTest, ADamagedUserPresetIsShownGreyedAndLeftAsItIs)
{
    const auto folder = settingsFile().getSiblingFile ("RV-EQ Presets");
    ASSERT_TRUE (folder.createDirectory());
    const auto damaged = folder.getChildFile ("Broken.xml");
    ASSERT_TRUE (damaged.replaceWithText ("<RVEQState><PARAM id="));
    ASSERT_TRUE (folder.getChildFile ("Fine.xml").replaceWithText ("<RVEQState><PARAM id=\"mid2Gain\" value=\"5\"/></RVEQState>"));

    auto& menu = editor->getPresetMenu();
    const auto broken = itemStartingWith (menu, "Broken");
    EXPECT_FALSE (broken.enabled);
    EXPECT_TRUE (broken.text.contains ("damaged"));

    const auto before = allPlainValues (processor);
    menu.choose (broken.id);
    EXPECT_EQ (allPlainValues (processor), before);
    EXPECT_EQ (damaged.loadFileAsString(), "<RVEQState><PARAM id=");

    menu.choose (itemStartingWith (menu, "Fine").id);
    EXPECT_EQ (plainValue (processor, Id::mid2Gain), 5.0f);
    EXPECT_EQ (menu.getShownText(), "Fine");
}

TEST_F (EditorTest, TheHeaderShowsThePresetBetweenTheBannerAndTheCompareSwitches)
{
    EXPECT_LE (EditorLayout::banner.area.getRight(), (float) EditorLayout::presetMenu.getX());
    EXPECT_LT (EditorLayout::presetMenu.getRight(), EditorLayout::slotAButton.getX());

    auto& menu = editor->getPresetMenu();
    menu.choose (itemStartingWith (menu, "Acoustic guitar").id);
    setPlainValue (processor, Id::mid1Gain, 5.0f);

    for (const auto& [width, height] : { std::pair { 800, 380 }, std::pair { 1600, 760 }, std::pair { 2400, 1140 } })
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        editor->setSize (width, height);
        const auto image = renderAfterTick();
        const auto box = EditorLayout::scaled (EditorLayout::presetMenu, width, height);
        ASSERT_EQ (menu.getBounds(), box);

        // The name in light ink over the left of the box, the changed mark in the accent colour
        // after it, the arrow at the right, and nothing of the banner's ink just left of the box.
        const auto inner = box.reduced (2, 3);
        EXPECT_GT (rendering::inkPixels (image, inner.withWidth (inner.getWidth() / 2), 150), 20);
        auto accentPixels = 0;
        for (auto y = inner.getY(); y < inner.getBottom(); ++y)
            for (auto x = inner.getX(); x < inner.getRight(); ++x)
                if (rendering::channelDistance (image.getPixelAt (x, y), RVEQPalette::accent) < 40)
                    ++accentPixels;
        EXPECT_GE (accentPixels, 4) << "the changed mark";
        EXPECT_GT (rendering::inkPixels (image, inner.withTrimmedLeft (inner.getWidth() * 7 / 8), 90), 2) << "the arrow";
        EXPECT_EQ (rendering::inkPixels (image, box.withWidth (3).translated (-4, 0), 70), 0) << "the banner ends before the box";
    }
}
