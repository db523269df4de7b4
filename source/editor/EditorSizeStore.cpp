/*
 * Reads and writes the editor's size in both the processor's state tree and a properties file,
 * passing every size through clamped so that what load returns and what save stores lies within
 * the limits. load must run first: it sets restored, and until then save returns at once, so sizes
 * reported before load are dropped rather than written over the remembered one.
 */
#include "EditorSizeStore.h"

#include "processor/PluginProcessor.h"
#include "processor/UserFiles.h"

namespace
{
const juce::Identifier widthKey ("editorWidth");
const juce::Identifier heightKey ("editorHeight");

// Each dimension is limited on its own: if the design width were 1000, the limits would be 500 and
// 1500, so 300 would become 500 and 2000 would become 1500.
EditorSizeStore::Size clamped (int width, int height) noexcept
{
    return { juce::jlimit (EditorSizeStore::minWidth, EditorSizeStore::maxWidth, width),
             juce::jlimit (EditorSizeStore::minHeight, EditorSizeStore::maxHeight, height) };
}
} // namespace

EditorSizeStore::EditorSizeStore (RVEQAudioProcessor& p, const juce::File& file)
    : processor (p),
      settingsFile (std::make_unique<juce::PropertiesFile> (file, UserFiles::settingsOptions()))
{
}

juce::File EditorSizeStore::defaultSettingsFile()
{
    return UserFiles::defaultSettingsFile();
}

EditorSizeStore::~EditorSizeStore()
{
    if (settingsFile != nullptr)
        settingsFile->saveIfNeeded();
}

EditorSizeStore::Size EditorSizeStore::load()
{
    auto width = defaultWidth;
    auto height = defaultHeight;

    // The tree's value, where present, replaces the default; the settings file is read after it,
    // so a value there wins.
    processor.withStateTree ([&] (const juce::ValueTree& state) {
        width = state.getProperty (widthKey, width);
        height = state.getProperty (heightKey, height);
    });

    if (settingsFile != nullptr)
    {
        width = settingsFile->getIntValue (widthKey, width);
        height = settingsFile->getIntValue (heightKey, height);
    }

    restored = true;
    return clamped (width, height);
}

void EditorSizeStore::save (int width, int height)
{
    if (! restored)
        return;

    // The same clamped size goes to both places, so the tree and the file never disagree after a
    // save.
    const auto size = clamped (width, height);

    processor.withStateTree ([&] (juce::ValueTree& state) {
        state.setProperty (widthKey, size.width, nullptr);
        state.setProperty (heightKey, size.height, nullptr);
    });

    if (settingsFile != nullptr)
    {
        settingsFile->setValue (widthKey, size.width);
        settingsFile->setValue (heightKey, size.height);
    }
}
