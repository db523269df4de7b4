#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <utility>
#include <vector>

namespace Snapshot
{
/** What one invocation of rveq-snapshot asks for. Parameter values are plain (unnormalised). */
struct Options
{
    juce::File outDirectory = juce::File::getCurrentWorkingDirectory();
    int width = 1224;
    int height = 242;
    float scale = 1.0f;
    double rate = 48000.0;
    juce::String signal = "pink";
    float levelDb = -12.0f;
    int ticks = 60;
    std::vector<std::pair<juce::String, float>> settings;
    juce::String preset; // a factory preset, loaded before the settings
    juce::String only;
    juce::Rectangle<int> area;
    std::vector<std::pair<int, int>> editorSizes;
    juce::String channels = "both";
};

/** Parses the arguments after the program name: nothing if any is unknown, lacks its value or
    is out of range, or if --help is among them. Without --editor-size the editor is drawn at
    800 x 380, 1600 x 760 and 2400 x 1140. */
std::optional<Options> parseCommandLine (const juce::StringArray& arguments);

/** The usage lines printed after a command-line error. */
const char* usageText();
} // namespace Snapshot
