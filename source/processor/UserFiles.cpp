#include "UserFiles.h"

namespace UserFiles
{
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

juce::File defaultSettingsFile()
{
    return settingsOptions().getDefaultFile();
}

juce::File presetFolderBeside (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile ("RV-EQ Presets");
}
} // namespace UserFiles
