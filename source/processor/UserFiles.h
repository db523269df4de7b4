#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Where RV-EQ keeps the user's own files: the settings file every instance shares, and the
    folder of user presets beside it. */
namespace UserFiles
{
/** How the settings file is written, and where it lies by default: users' existing files
    depend on both. */
juce::PropertiesFile::Options settingsOptions();

/** ~/Brimvane/RV-EQ.settings on Linux, the user's application data folder elsewhere. */
juce::File defaultSettingsFile();

/** The folder of user presets beside a settings file: "RV-EQ Presets". */
juce::File presetFolderBeside (const juce::File& settingsFile);
} // namespace UserFiles
