// The validation sweep's own main: a private X server first, so that the
// framework and the hosted plug-ins open their windows there and never on the
// user's screen; then the framework's message thread, as in every test binary.
#include "support/VirtualDisplay.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace validation
{
const VirtualDisplay* display = nullptr;
}

namespace
{
class JuceEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
} // namespace

int main (int argc, char** argv)
{
    const VirtualDisplay display;
    validation::display = &display;

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
