#include "EditorTestHelpers.h"

#include <atomic>
#include <thread>

using namespace editor_testing;
using namespace testing_helpers;

namespace
{
/** A saved state with the given window size on its root. */
juce::MemoryBlock stateWithSize (int width, int height)
{
    RVEQAudioProcessor source;
    source.withStateTree ([&] (juce::ValueTree& state) {
        state.setProperty ("editorWidth", width, nullptr);
        state.setProperty ("editorHeight", height, nullptr);
    });
    return saveState (source);
}

std::pair<int, int> sizeInState (RVEQAudioProcessor& processor)
{
    const auto blob = saveState (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    if (xml == nullptr)
        return { -1, -1 };
    return { xml->getIntAttribute ("editorWidth", -1), xml->getIntAttribute ("editorHeight", -1) };
}
} // namespace

TEST_F (EditorTest, FirstOpeningIsAtTheReferenceSize)
{
    EXPECT_EQ (editor->getWidth(), 1600);
    EXPECT_EQ (editor->getHeight(), 760);
}

TEST (EditorSizeStore, TheDefaultFileIsWhereTheUsersFileHasAlwaysBeen)
{
    // Where the store put its file while it chose the place itself: users' sizes must still be found.
    juce::PropertiesFile::Options options;
    options.applicationName = "RV-EQ";
    options.filenameSuffix = "settings";
    options.folderName = "Brimvane";
    options.osxLibrarySubFolder = "Application Support";
    EXPECT_EQ (EditorSizeStore::defaultSettingsFile(), options.getDefaultFile());

#if JUCE_LINUX
    EXPECT_EQ (EditorSizeStore::defaultSettingsFile().getFullPathName(),
               juce::File ("~/Brimvane/RV-EQ.settings").getFullPathName());
#endif
}

TEST (EditorSizeStore, StoresNothingBeforeItHasLoaded)
{
    const TemporaryFolder settings;
    const auto file = sizeSettingsIn (settings);
    RVEQAudioProcessor processor;

    {
        EditorSizeStore store (processor, file);
        store.save (1000, 475);
        EXPECT_EQ (sizeInState (processor), std::make_pair (-1, -1));
    }
    EXPECT_FALSE (file.exists());

    {
        EditorSizeStore store (processor, file);
        const auto size = store.load();
        EXPECT_EQ (std::make_pair (size.width, size.height), std::make_pair (1600, 760));
        store.save (1000, 475);
        EXPECT_EQ (sizeInState (processor), std::make_pair (1000, 475));
    }
    EXPECT_TRUE (file.existsAsFile());
}

TEST (EditorSizeStore, AnEditorStoresItsSizeInTheStateAndInTheFileItWasGivenOnly)
{
    // Whatever the user's own file holds, or whether there is one, stays so.
    const auto usersFile = EditorSizeStore::defaultSettingsFile();
    const auto usersFileExisted = usersFile.exists();
    const auto usersFileHeld = usersFile.loadFileAsString();

    const TemporaryFolder folder;
    RVEQAudioProcessor processor;
    EXPECT_EQ (sizeInState (processor), std::make_pair (-1, -1));

    {
        RVEQAudioProcessorEditor editor (processor, sizeSettingsIn (folder));
        EXPECT_EQ (sizeInState (processor), std::make_pair (1600, 760));

        editor.setSize (1000, 475);
        EXPECT_EQ (sizeInState (processor), std::make_pair (1000, 475));
    }

    EXPECT_EQ (usersFile.exists(), usersFileExisted);
    EXPECT_EQ (usersFile.loadFileAsString(), usersFileHeld);

    // The given file, once the editor has gone.
    const auto settings = juce::parseXML (sizeSettingsIn (folder));
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getChildByAttribute ("name", "editorWidth")->getIntAttribute ("val"), 1000);
    EXPECT_EQ (settings->getChildByAttribute ("name", "editorHeight")->getIntAttribute ("val"), 475);
}

TEST (EditorSizeStore, StoredSizesOpenWithinTheLimitsWithoutRatioCorrection)
{
    struct Case
    {
        int storedWidth, storedHeight, width, height;
    };

    for (const auto& c : { Case { 3000, 200, 2400, 380 }, Case { 1000, 1000, 1000, 1000 },
                           Case { 100, 5000, 800, 1140 }, Case { 1200, 570, 1200, 570 } })
    {
        SCOPED_TRACE (juce::String (c.storedWidth) + " x " + juce::String (c.storedHeight));
        const TemporaryFolder settings;
        RVEQAudioProcessor processor;
        restoreState (processor, stateWithSize (c.storedWidth, c.storedHeight));

        RVEQAudioProcessorEditor editor (processor, sizeSettingsIn (settings));
        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.height);

        // What opened is stored back, clamped.
        EXPECT_EQ (sizeInState (processor), std::make_pair (c.width, c.height));
    }
}

TEST (EditorSizeStore, TheSettingsFileWinsOverTheState)
{
    const TemporaryFolder settings;

    // One instance leaves its size in the shared file when its editor closes.
    {
        RVEQAudioProcessor first;
        RVEQAudioProcessorEditor editor (first, sizeSettingsIn (settings));
        editor.setSize (1000, 475);
    }

    RVEQAudioProcessor second;
    restoreState (second, stateWithSize (2000, 950));
    RVEQAudioProcessorEditor editor (second, sizeSettingsIn (settings));
    EXPECT_EQ (editor.getWidth(), 1000);
    EXPECT_EQ (editor.getHeight(), 475);
}

TEST_F (EditorTest, DraggingTheCornerKeepsTheLimitsAndTheRatio)
{
    // As the window's resize corner drags it: the size stays within 800 x 380 to 2400 x 1140 and
    // keeps the 800 : 380 ratio, to the pixel.
    for (const auto& [w, h] : { std::pair { 3000, 3000 }, { 400, 100 }, { 1200, 1000 }, { 2000, 400 }, { 1000, 475 } })
    {
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));
        editor->getConstrainer()->setBoundsForComponent (editor.get(), { 0, 0, w, h }, false, false, true, true);

        EXPECT_GE (editor->getWidth(), 800);
        EXPECT_LE (editor->getWidth(), 2400);
        EXPECT_GE (editor->getHeight(), 380);
        EXPECT_LE (editor->getHeight(), 1140);
        EXPECT_NEAR ((double) editor->getWidth() * 380.0 / 800.0, (double) editor->getHeight(), 1.0);
    }
}

TEST_F (EditorTest, DoubleClickOnTheBackgroundReturnsToTheReferenceSize)
{
    editor->setSize (1000, 475);
    auto& knob = *controls.inputGain;

    // On a knob: the knob's own handler returns it to its default, and the window stays.
    knob.mouseDoubleClick (mouse::at (knob, mouse::centreOf (knob), mouse::left, nullptr, 2));
    editor->mouseDoubleClick (mouse::at (*editor, { 90.0f, 200.0f }, mouse::left, &knob, 2));
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1000, 475));

    editor->mouseDoubleClick (mouse::at (*editor, { 700.0f, 60.0f }, mouse::left, nullptr, 2));
    EXPECT_EQ (editor->getWidth(), 1600);
    EXPECT_EQ (editor->getHeight(), 760);
    EXPECT_EQ (sizeInState (processor), std::make_pair (1600, 760));
}

TEST_F (EditorTest, SavingAndRestoringOnAnotherThreadWhileTheWindowResizes)
{
    // A host saves and restores on its own thread while the user drags the window's corner.
    // Half the restored states carry no size, so the store's next write adds the properties
    // to a tree that a save may be copying, or that a restore is replacing.
    RVEQAudioProcessor untouched;
    const auto withoutSize = saveState (untouched);
    const auto withSize = stateWithSize (1100, 522);
    std::atomic<bool> done { false };

    std::thread host ([&] {
        for (int i = 0; i < 3000; ++i)
        {
            restoreState (processor, i % 2 == 0 ? withoutSize : withSize);
            saveState (processor);
        }
        done = true;
    });

    for (int i = 0; ! done; ++i)
        editor->setSize (i % 2 == 0 ? 1000 : 1200, i % 2 == 0 ? 475 : 570);

    host.join();

    // The store writes the tree a restore put in place, not one the restore orphaned.
    restoreState (processor, stateWithSize (900, 500));
    editor->setSize (1300, 618);
    EXPECT_EQ (sizeInState (processor), std::make_pair (1300, 618));
}
