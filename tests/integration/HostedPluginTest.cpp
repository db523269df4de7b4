#include "HostingHelpers.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace hosting;

namespace
{
void processBlock (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
}

class HostedPlugin : public EachFormat
{
};
} // namespace

// The test machine has other LV2 plug-ins installed (scripts/setup adds one), as
// a user's machine does: loading ours must not depend on being the only one.
TEST (HostedLv2, FindsOurPluginAmongOthers)
{
    if (const auto reason = built_plugin::reasonToSkipLv2(); reason.isNotEmpty())
        GTEST_SKIP() << reason;

    juce::AudioPluginFormatManager manager;
    manager.addDefaultFormats();
    auto* lv2 = findFormat (manager, "LV2");
    ASSERT_NE (lv2, nullptr);

    const auto known = knownLv2Plugins (*lv2);
    EXPECT_TRUE (known.contains (lv2Uri));
    EXPECT_GT (known.size(), 1) << "no other LV2 plug-in is installed; scripts/setup installs one";

    const auto instance = loadBuiltPlugin ("LV2");
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getPluginDescription().fileOrIdentifier, lv2Uri);
}

namespace
{
/** What the plug-in tells the host of each parameter, counted host-side: an LV2 host hears it as
    a patch message with the audio, and its parameters pass it on to their listeners. */
class ToldValues final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ToldValues (juce::AudioPluginInstance& p)
        : instance (p)
    {
        for (auto* parameter : instance.getParameters())
            parameter->addListener (this);
    }

    ~ToldValues() override
    {
        for (auto* parameter : instance.getParameters())
            parameter->removeListener (this);
    }

    void clear() { told.clear(); }

    /** The controls whose value the plug-in did not tell since the last clear. */
    juce::StringArray untold() const
    {
        juce::StringArray missing;
        const auto hosted = hostedParametersById (instance);

        for (const int i : ParameterTable::controlRows)
        {
            const auto* id = ParameterTable::entries[(size_t) i].id;
            if (told.count (hosted.at (hostedIdFor ("LV2", id))->getParameterIndex()) == 0)
                missing.add (id);
        }

        return missing;
    }

private:
    void parameterValueChanged (int index, float) override { ++told[index]; }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioPluginInstance& instance;
    std::map<int, int> told;
};
} // namespace

// An LV2 host holds its own copy of each value. A host that does not take the defaults from the
// bundle's description, or that loads a session, must hear every value from the plug-in: once it
// starts, and after every restore, whether the value changed or not.
TEST (HostedLv2, ThePlugInTellsTheHostEveryValue)
{
    if (const auto reason = built_plugin::reasonToSkipLv2(); reason.isNotEmpty())
        GTEST_SKIP() << reason;

    const auto instance = loadBuiltPlugin ("LV2");
    ASSERT_NE (instance, nullptr);
    ToldValues told (*instance);
    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();

    processBlock (*instance, buffer);
    EXPECT_EQ (told.untold(), juce::StringArray()) << "after starting";

    // A session saved with other values, restored over values moved elsewhere.
    auto hosted = hostedParametersById (*instance);
    std::map<juce::String, float> saved;
    juce::Random random (31);
    for (const int i : ParameterTable::controlRows)
    {
        const auto& definition = ParameterTable::entries[(size_t) i];
        const auto steps = std::round ((definition.maximum - definition.minimum) / definition.step);
        const auto plain = definition.minimum + definition.step * std::round (random.nextFloat() * steps);
        saved[definition.id] = hostNormalised ("LV2", definition, plain);
        hosted.at (hostedIdFor ("LV2", definition.id))->setValueNotifyingHost (saved[definition.id]);
    }
    processBlock (*instance, buffer);
    juce::MemoryBlock session;
    instance->getStateInformation (session);

    // Restored over the same values: nothing changes, and still every value is told.
    told.clear();
    instance->setStateInformation (session.getData(), (int) session.getSize());
    processBlock (*instance, buffer);
    EXPECT_EQ (told.untold(), juce::StringArray()) << "after a restore that changed nothing";

    for (const int i : ParameterTable::controlRows)
        hosted.at (hostedIdFor ("LV2", ParameterTable::entries[(size_t) i].id))->setValueNotifyingHost (random.nextFloat());
    processBlock (*instance, buffer);

    told.clear();
    instance->setStateInformation (session.getData(), (int) session.getSize());
    processBlock (*instance, buffer);
    EXPECT_EQ (told.untold(), juce::StringArray()) << "after a restore";

    for (const auto& [id, value] : saved)
        EXPECT_NEAR (hosted.at (hostedIdFor ("LV2", id))->getValue(), value, 1e-5f) << id << " after a restore";
}

TEST_P (HostedPlugin, DescribesItselfAsAStereoEffect)
{
    const auto instance = loadBuiltPlugin (formatName);
    ASSERT_NE (instance, nullptr);

    const auto description = instance->getPluginDescription();
    EXPECT_EQ (description.name, "RV-EQ");
    EXPECT_EQ (description.manufacturerName, "Brimvane");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);

    if (formatName == "VST3")
    {
        EXPECT_EQ (description.version, "1.0.0");
        EXPECT_EQ (description.category, "Fx|EQ");
    }
}

TEST_P (HostedPlugin, PublishesEveryParameterWithItsNameAndDefault)
{
    const auto instance = loadBuiltPlugin (formatName);
    ASSERT_NE (instance, nullptr);
    const auto hosted = hostedParametersById (*instance);

    for (const auto& definition : ParameterTable::entries)
    {
        SCOPED_TRACE (definition.id);
        const auto found = hosted.find (hostedIdFor (formatName, definition.id));
        ASSERT_NE (found, hosted.end());
        EXPECT_EQ (found->second->getName (100), definition.name);

        EXPECT_NEAR (found->second->getDefaultValue(), hostNormalised (formatName, definition, definition.defaultValue),
                     1e-5f);
    }

    if (formatName == "VST3")
    {
        // The host lists the table's order, then the wrapper's own bypass switch.
        const auto& parameters = instance->getParameters();
        ASSERT_EQ (parameters.size(), (int) ParameterTable::entries.size() + 1);

        for (size_t i = 0; i < ParameterTable::entries.size(); ++i)
        {
            const auto& definition = ParameterTable::entries[i];
            EXPECT_EQ (parameters[(int) i]->getName (100), definition.name);
            EXPECT_EQ (parameters[(int) i]->isAutomatable(), definition.kind != ParameterKind::meter) << definition.id;
        }

        EXPECT_EQ (instance->getBypassParameter(), parameters.getLast());
    }
}

TEST_P (HostedPlugin, AcceptsMonoAndStereoOnly)
{
    const auto instance = loadBuiltPlugin (formatName);
    ASSERT_NE (instance, nullptr);

    struct Case
    {
        juce::AudioChannelSet input, output;
        bool accepted;
    };

    const Case cases[] = {
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false },
        { juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), false },
    };

    // An LV2 host fixes the ports in the bundle's metadata, so only VST3 negotiates.
    if (formatName != "VST3")
        GTEST_SKIP() << "LV2 ports are fixed by the bundle";

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

TEST_P (HostedPlugin, SessionStateRestoresInAnotherInstance)
{
    const auto source = loadBuiltPlugin (formatName);
    const auto target = loadBuiltPlugin (formatName);
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    source->prepareToPlay (48000.0, 512);
    auto sourceParameters = hostedParametersById (*source);
    juce::Random random (17);
    std::map<juce::String, float> expected;

    // Values on each control's grid, so that the plug-in's snapping leaves them alone.
    for (const int i : ParameterTable::controlRows)
    {
        const auto& definition = ParameterTable::entries[(size_t) i];
        const auto steps = std::round ((definition.maximum - definition.minimum) / definition.step);
        const auto plain = definition.minimum + definition.step * std::round (random.nextFloat() * steps);
        const auto hostedId = hostedIdFor (formatName, definition.id);
        expected[hostedId] = hostNormalised (formatName, definition, plain);
        sourceParameters.at (hostedId)->setValueNotifyingHost (expected[hostedId]);
    }

    // Hosts deliver parameter changes with the audio.
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    processBlock (*source, buffer);

    juce::MemoryBlock session;
    source->getStateInformation (session);
    target->prepareToPlay (48000.0, 512);
    target->setStateInformation (session.getData(), (int) session.getSize());
    processBlock (*target, buffer);

    const auto targetParameters = hostedParametersById (*target);
    for (const int i : ParameterTable::controlRows)
    {
        const auto hostedId = hostedIdFor (formatName, ParameterTable::entries[(size_t) i].id);
        EXPECT_NEAR (targetParameters.at (hostedId)->getValue(), expected.at (hostedId), 1e-5f)
            << ParameterTable::entries[(size_t) i].id;
    }
}

TEST_P (HostedPlugin, DefaultSettingsPassAudioUnchanged)
{
    const auto instance = loadBuiltPlugin (formatName, 44100.0, 256);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (44100.0, 256);

    juce::Random random (23);
    for (int block = 0; block < 8; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

        const juce::AudioBuffer<float> input (buffer);
        processBlock (*instance, buffer);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i)) << "block " << block;
    }

    instance->releaseResources();
}

TEST_P (HostedPlugin, EqualisesAudioThroughTheHost)
{
    const auto instance = loadBuiltPlugin (formatName, 48000.0, 512);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    auto parameters = hostedParametersById (*instance);

    auto set = [&] (const char* id, float plain) {
        for (const auto& definition : ParameterTable::entries)
            if (juce::String (definition.id) == id)
                parameters.at (hostedIdFor (formatName, id))
                    ->setValueNotifyingHost (hostNormalised (formatName, definition, plain));
    };

    // A peak's gain at its own frequency is exactly the band's gain.
    set (ParameterIds::eqOn, 1.0f);
    set (ParameterIds::mid1On, 1.0f);
    set (ParameterIds::mid1Freq, 1000.0f);
    set (ParameterIds::mid1Gain, 12.0f);

    double inputEnergy = 0.0, outputEnergy = 0.0;
    std::int64_t n = 0;

    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int i = 0; i < 512; ++i, ++n)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (
                    c, i, 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) n / 48000.0));

        const juce::AudioBuffer<float> input (buffer);
        processBlock (*instance, buffer);

        if (block >= 30) // after every glide and fade
        {
            for (int i = 0; i < 512; ++i)
            {
                inputEnergy += juce::square ((double) input.getSample (0, i));
                outputEnergy += juce::square ((double) buffer.getSample (0, i));
            }
        }
    }

    EXPECT_NEAR (10.0 * std::log10 (outputEnergy / inputEnergy), 12.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values ("VST3", "LV2"));
