// Writes the fuzzer's seed corpus into a folder: rveq_state_seeds DIR
#include "StateSeeds.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: rveq_state_seeds DIR\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const auto seeds = state_fuzzing::makeStateSeeds();

    for (const auto& seed : seeds)
        if (! folder.getChildFile (seed.name).replaceWithData (seed.blob.getData(), seed.blob.getSize()))
        {
            std::cerr << "cannot write " << seed.name << "\n";
            return 1;
        }

    std::cout << seeds.size() << " seeds in " << folder.getFullPathName() << "\n";
    return 0;
}
