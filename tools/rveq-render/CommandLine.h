#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace Render
{
/** The sample formats the output can be asked for with --bits. */
enum class BitDepth
{
    int16,
    int24,
    float32
};

/** What one invocation of rveq-render asks for, before anything is checked against the files. */
struct Options
{
    juce::String input;
    juce::String output;
    juce::String preset;
    juce::String stateFile;
    juce::String saveStateFile;

    /** --set pairs in the order given: parameter ID and the value text as typed. */
    std::vector<std::pair<juce::String, juce::String>> parameterValues;

    std::optional<BitDepth> bits;
    bool dither = true;
    bool quiet = false;
    bool listParameters = false;
    bool listPresets = false;
    bool help = false;
};

/** The outcome of parsing: the options, or a message saying what is wrong with the command line. */
struct ParsedCommandLine
{
    Options options;
    juce::String error;

    bool ok() const noexcept { return error.isEmpty(); }
};

/** Parses the arguments after the program name. Checks only the command line
    itself: that values are present, --bits is known, --set has the form
    id=value, and IN and OUT are both given unless listing or only saving a state. */
ParsedCommandLine parseCommandLine (const juce::StringArray& arguments);

/** The lines of usage printed after a command-line error. */
juce::String synopsisText();

/** The whole usage text, printed with --help. */
juce::String usageText();
} // namespace Render
