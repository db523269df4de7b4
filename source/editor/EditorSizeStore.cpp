#include "EditorSizeStore.h"

#include "processor/PluginProcessor.h"

namespace
{
const juce::Identifier widthKey ("editorWidth");
const juce::Identifier heightKey ("editorHeight");

// How the file is written, and where it lies by default: users' existing files depend on both.
juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "RV-EQ";
    options.filenameSuffix = "settings";
    options.folderName = "Brimvane";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 500;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

EditorSizeStore::Size clamped (int width, int height) noexcept
{
    return { juce::jlimit (EditorSizeStore::minWidth, EditorSizeStore::maxWidth, width),
             juce::jlimit (EditorSizeStore::minHeight, EditorSizeStore::maxHeight, height) };
}
} // namespace

EditorSizeStore::EditorSizeStore (RVEQAudioProcessor& p, const juce::File& file)
    : processor (p),
      settingsFile (std::make_unique<juce::PropertiesFile> (file, settingsOptions()))
{
}

juce::File EditorSizeStore::defaultSettingsFile()
{
    return settingsOptions().getDefaultFile();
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
