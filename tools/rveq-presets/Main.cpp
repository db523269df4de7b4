// rveq-presets: writes the factory presets as the preset files hosts read beside the plug-in,
// run by the build after the presets change.
//
//   rveq-presets --lv2 BUNDLE.lv2 --vst3 FOLDER

#include "PresetFiles.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::File lv2, vst3;

    for (int i = 0; i + 1 < args.size(); i += 2)
    {
        if (args[i] == "--lv2")
            lv2 = juce::File::getCurrentWorkingDirectory().getChildFile (args[i + 1]);
        else if (args[i] == "--vst3")
            vst3 = juce::File::getCurrentWorkingDirectory().getChildFile (args[i + 1]);
        else
            lv2 = vst3 = juce::File();
    }

    if (args.size() % 2 != 0 || (lv2 == juce::File() && vst3 == juce::File()))
    {
        std::cerr << "usage: rveq-presets [--lv2 BUNDLE.lv2] [--vst3 FOLDER]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;

    for (const auto& result : { lv2 != juce::File() ? PresetFiles::writeLv2Bundle (lv2) : juce::Result::ok(),
                                vst3 != juce::File() ? PresetFiles::writeVst3Presets (vst3) : juce::Result::ok() })
    {
        if (result.failed())
        {
            std::cerr << "rveq-presets: " << result.getErrorMessage() << "\n";
            return 1;
        }
    }

    return 0;
}
