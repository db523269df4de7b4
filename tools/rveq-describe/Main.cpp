// rveq-describe [--compact]: prints the host description of RV-EQ as JSON,
// on one line with --compact.

#include "plugin/HostDescription.h"

#include <iostream>

namespace
{
/** A host that always has a descriptor and keeps what it is given. */
class PrintingHost final : public HostDescription::Host
{
public:
    bool createEffectDescriptor() override { return true; }

    void registerEffect (const juce::String& effectIdentifier, const HostDescription::Description& description) override
    {
        result = HostDescription::toJson (description);
        if (auto* object = result.getDynamicObject())
            object->setProperty ("effectIdentifier", effectIdentifier);
    }

    juce::var result;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc > 2 || (argc == 2 && juce::String (argv[1]) != "--compact"))
    {
        std::cerr << "Usage: rveq-describe [--compact]\n";
        return 2;
    }

    const auto compact = argc == 2;
    const juce::ScopedJuceInitialiser_GUI juce;
    PrintingHost host;

    if (const auto error = HostDescription::describeToHost (host); error != 0)
    {
        std::cerr << "rveq-describe: the description failed with " << error << "\n";
        return 1;
    }

    std::cout << juce::JSON::toString (host.result, compact).toStdString() << "\n";
    return 0;
}
