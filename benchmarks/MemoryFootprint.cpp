// Peak resident memory of N instances processing together, as a session with N
// inserts holds them: rveq_memory [INSTANCES] (1 by default). Each instance is
// prepared for stereo at 48 kHz in blocks of 512 with every section on, and all
// of them process two seconds of noise block by block in turn, the way a host's
// audio thread visits its inserts. Prints the process's peak before any
// instance exists and after, from /proc/self/status.
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <fstream>
#include <iostream>
#include <string>

namespace
{
/** A field of /proc/self/status in kibibytes (VmHWM is the peak resident set, VmRSS the current one). */
long statusKib (const std::string& field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind (field + ":", 0) == 0)
            return std::stol (line.substr (field.size() + 1));

    return -1;
}

void switchEverySectionOn (RVEQAudioProcessor& processor)
{
    namespace Id = ParameterIds;
    for (const auto* id : { Id::filtersOn, Id::highPassOn, Id::lowPassOn, Id::eqOn, Id::lowOn, Id::lowMidOn, Id::mid1On,
                            Id::mid2On, Id::highMidOn, Id::highOn })
        processor.getParameterTree().getParameter (id)->setValueNotifyingHost (1.0f);
}
} // namespace

int main (int argc, char** argv)
{
    const auto count = argc > 1 ? std::max (1, std::atoi (argv[1])) : 1;
    const juce::ScopedJuceInitialiser_GUI framework;

    // Everything the process needs before the first insert: the framework, the allocator's arenas.
    {
        RVEQAudioProcessor warmUp;
    }
    const auto baseline = statusKib ("VmHWM");

    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    std::vector<std::unique_ptr<RVEQAudioProcessor>> instances;

    for (int i = 0; i < count; ++i)
    {
        auto& processor = *instances.emplace_back (std::make_unique<RVEQAudioProcessor>());
        switchEverySectionOn (processor);
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);

    for (int block = 0; block < (int) (2.0 * rate) / blockSize; ++block)
    {
        for (auto& processor : instances)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, random.nextFloat() - 0.5f);

            processor->processBlock (buffer, midi);
        }
    }

    const auto peak = statusKib ("VmHWM");
    std::cout << count << (count == 1 ? " instance" : " instances") << " processing together\n"
              << "  peak resident memory of the process: " << peak << " KiB\n"
              << "  before the first instance:           " << baseline << " KiB\n"
              << "  per instance:                        " << (double) (peak - baseline) / count << " KiB\n";
    return 0;
}
