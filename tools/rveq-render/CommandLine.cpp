#include "CommandLine.h"

namespace Render
{
namespace
{
std::optional<BitDepth> parseBits (const juce::String& text)
{
    if (text == "16")
        return BitDepth::int16;
    if (text == "24")
        return BitDepth::int24;
    if (text == "32f")
        return BitDepth::float32;
    return std::nullopt;
}
} // namespace

ParsedCommandLine parseCommandLine (const juce::StringArray& arguments)
{
    ParsedCommandLine result;
    auto& options = result.options;
    juce::StringArray positional;

    for (int i = 0; i < arguments.size() && result.ok(); ++i)
    {
        const auto& argument = arguments[i];

        // Options that take a value accept it as the next argument or after '='.
        auto takeValue = [&] (const char* name, juce::String& target) {
            if (argument.startsWith (juce::String (name) + "="))
                target = argument.fromFirstOccurrenceOf ("=", false, false);
            else if (argument == name && i + 1 < arguments.size())
            {
                // "--preset --quiet" has lost its value, not named a preset "--quiet".
                target = arguments[++i];
                if (target.startsWith ("--"))
                    result.error = juce::String (name) + " needs a value before the next option " + target;
            }
            else if (argument == name)
                result.error = juce::String (name) + " needs a value";
            else
                return false;

            if (result.ok() && target.isEmpty())
                result.error = juce::String (name) + " needs a value";
            return true;
        };

        juce::String value;

        if (takeValue ("--preset", options.preset) || takeValue ("--state", options.stateFile)
            || takeValue ("--save-state", options.saveStateFile))
            continue;

        if (takeValue ("--set", value))
        {
            if (! result.ok())
                break;

            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto text = value.fromFirstOccurrenceOf ("=", false, false).trim();

            if (! value.contains ("=") || id.isEmpty() || text.isEmpty())
                result.error = "--set takes id=value, for example --set mid1Gain=3 (got \"" + value + "\")";
            else
                options.parameterValues.emplace_back (id, text);
        }
        else if (takeValue ("--bits", value))
        {
            if (! result.ok())
                break;

            options.bits = parseBits (value);

            if (! options.bits)
                result.error = "--bits takes 16, 24 or 32f (got \"" + value + "\")";
        }
        else if (argument == "--no-dither")
            options.dither = false;
        else if (argument == "--quiet" || argument == "-q")
            options.quiet = true;
        else if (argument == "--list-parameters")
            options.listParameters = true;
        else if (argument == "--list-presets")
            options.listPresets = true;
        else if (argument == "--help" || argument == "-h")
            options.help = true;
        else if (argument.startsWith ("-"))
            result.error = "unknown option " + argument;
        else
            positional.add (argument);
    }

    if (! result.ok() || options.help || options.listParameters || options.listPresets)
        return result;

    if (positional.size() > 2)
        result.error = "too many arguments: " + positional.joinIntoString (" ");
    else if (positional.size() == 1)
        result.error = "OUT is missing";
    else if (positional.isEmpty() && options.saveStateFile.isEmpty())
        result.error = "IN and OUT are missing";
    else if (positional.size() == 2)
    {
        options.input = positional[0];
        options.output = positional[1];
    }

    return result;
}

juce::String synopsisText()
{
    return "Usage: rveq-render IN OUT [--set id=value ...] [--state FILE] [--preset NAME] [--save-state FILE]\n"
           "                   [--bits 16|24|32f] [--no-dither] [--quiet]\n"
           "       rveq-render --list-parameters | --list-presets\n";
}

juce::String usageText()
{
    return synopsisText()
           + "\n"
             "Runs RV-EQ over a WAV, AIFF or FLAC file, exactly as the plug-in does in a host.\n"
             "Settings apply in this order: --preset, then --state (the plug-in's saved state,\n"
             "binary or XML), then each --set (a parameter ID and a plain value in its units).\n"
             "--preset names a factory preset or one of yours, saved from the plug-in's window\n"
             "(--list-presets lists both).\n"
             "\n"
             "  --bits 16|24|32f   output sample format (default: the input's)\n"
             "  --no-dither        no TPDF dither on 16-bit output\n"
             "  --save-state FILE  write the resulting state (XML if FILE ends in .xml); IN and OUT\n"
             "                     may then be left out\n"
             "  --quiet            no progress bar and no summary\n";
}
} // namespace Render
