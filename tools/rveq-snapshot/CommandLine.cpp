/*
 * Turns the argument list into Options by reading it as name and value pairs, then checks the
 * finished result. An unknown name, a name without a value, a malformed --area or --editor-size,
 * an out-of-range number or an unrecognised word for --only, --channels or --signal all give an
 * empty optional. Options not given keep their defaults.
 */
#include "CommandLine.h"

namespace Snapshot
{
std::optional<Options> parseCommandLine (const juce::StringArray& args)
{
    Options options;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& name = args[i];
        // Every option takes a value, so a name in the last slot fails too; --help fails wherever
        // it stands.
        if (name == "--help" || i + 1 >= args.size())
            return {};

        // Advancing i here makes the loop's own increment step past the value to the next name.
        const auto value = args[++i];

        if (name == "--out")
            options.outDirectory = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (name == "--width")
            options.width = value.getIntValue();
        else if (name == "--height")
            options.height = value.getIntValue();
        else if (name == "--scale")
            options.scale = value.getFloatValue();
        else if (name == "--rate")
            options.rate = value.getDoubleValue();
        else if (name == "--signal")
            options.signal = value;
        else if (name == "--level")
            options.levelDb = value.getFloatValue();
        else if (name == "--ticks")
            options.ticks = value.getIntValue();
        else if (name == "--only")
            options.only = value;
        else if (name == "--area")
        {
            // For example, 10,20,300,100 gives x 10, y 20, width 300 and height 100; anything but
            // four pieces fails.
            const auto numbers = juce::StringArray::fromTokens (value, ",", "");
            if (numbers.size() != 4)
                return {};
            options.area = { numbers[0].getIntValue(), numbers[1].getIntValue(), numbers[2].getIntValue(),
                             numbers[3].getIntValue() };
        }
        else if (name == "--editor-size")
        {
            // 1600x760 splits into 1600 and 760; each size is appended, so repeating the option
            // draws several sizes.
            const auto numbers = juce::StringArray::fromTokens (value, "x", "");
            if (numbers.size() != 2 || numbers[0].getIntValue() <= 0 || numbers[1].getIntValue() <= 0)
                return {};
            options.editorSizes.emplace_back (numbers[0].getIntValue(), numbers[1].getIntValue());
        }
        else if (name == "--preset")
            options.preset = value;
        else if (name == "--channels")
            options.channels = value;
        else if (name == "--set" && value.containsChar ('='))
            options.settings.emplace_back (value.upToFirstOccurrenceOf ("=", false, false),
                                           value.fromFirstOccurrenceOf ("=", false, false).getFloatValue());
        else
            return {};
    }

    // A number that does not parse reads as 0 and fails here; only --ticks may be 0.
    if (options.width <= 0 || options.height <= 0 || options.scale <= 0.0f || options.rate <= 0.0 || options.ticks < 0)
        return {};

    // Any --signal text starting with sine passes, such as sine or sine:440; the frequency is read
    // later.
    if ((options.only.isNotEmpty() && options.only != "editor" && options.only != "display"
         && options.only != "controls")
        || ! (options.channels == "mono" || options.channels == "stereo" || options.channels == "both")
        || ! (options.signal == "pink" || options.signal == "silence" || options.signal.startsWith ("sine")))
        return {};

    // These defaults apply only when no --editor-size was given; given sizes replace them.
    if (options.editorSizes.empty())
        options.editorSizes = { { 800, 380 }, { 1600, 760 }, { 2400, 1140 } };

    return options;
}

const char* usageText()
{
    return "usage: rveq-snapshot [--out DIR] [--width W] [--height H] [--scale S] [--rate HZ]\n"
           "                     [--signal pink|silence|sine[:HZ]] [--level DBFS] [--ticks N]\n"
           "                     [--set ID=VALUE ...] [--only editor|display|controls] [--area X,Y,W,H]\n"
           "                     [--editor-size WxH ...] [--channels mono|stereo|both] [--preset NAME]\n";
}
} // namespace Snapshot
