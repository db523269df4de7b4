#include "HostDescription.h"

namespace HostDescription
{
namespace
{
using Set = juce::AudioChannelSet;

Set withoutLfe (Set channels)
{
    channels.removeChannel (Set::LFE);
    return channels;
}

Set withWides (Set channels)
{
    channels.addChannel (Set::wideLeft);
    channels.addChannel (Set::wideRight);
    return channels;
}

std::vector<StemFormat> makeStemFormats()
{
    const std::pair<const char*, Set> formats[] = {
        { "Mono", Set::mono() },
        { "Stereo", Set::stereo() },
        { "LCR", Set::createLCR() },
        { "LCRS", Set::createLCRS() },
        { "Quad", Set::quadraphonic() },
        { "5.0", Set::create5point0() },
        { "5.1", Set::create5point1() },
        { "6.0", Set::create6point0() },
        { "6.1", Set::create6point1() },
        { "6.0 Music", Set::create6point0Music() },
        { "6.1 Music", Set::create6point1Music() },
        { "7.0 SDDS", Set::create7point0SDDS() },
        { "7.1 SDDS", Set::create7point1SDDS() },
        { "7.0", Set::create7point0() },
        { "7.1", Set::create7point1() },
        { "5.0.2", withoutLfe (Set::create5point1point2()) },
        { "5.1.2", Set::create5point1point2() },
        { "5.0.4", withoutLfe (Set::create5point1point4()) },
        { "5.1.4", Set::create5point1point4() },
        { "7.0.2", Set::create7point0point2() },
        { "7.1.2", Set::create7point1point2() },
        { "7.0.4", Set::create7point0point4() },
        { "7.1.4", Set::create7point1point4() },
        { "7.0.6", withoutLfe (Set::create7point1point6()) },
        { "7.1.6", Set::create7point1point6() },
        { "9.0.4", withWides (Set::create7point0point4()) },
        { "9.1.4", withWides (Set::create7point1point4()) },
        { "9.0.6", withoutLfe (Set::create9point1point6()) },
        { "9.1.6", Set::create9point1point6() },
        { "Ambisonics 1", Set::ambisonic (1) },
        { "Ambisonics 2", Set::ambisonic (2) },
        { "Ambisonics 3", Set::ambisonic (3) },
        { "Ambisonics 4", Set::ambisonic (4) },
        { "Ambisonics 5", Set::ambisonic (5) },
    };

    std::vector<StemFormat> result;
    for (const auto& [name, channels] : formats)
        result.push_back ({ name, channels, ((std::uint32_t) result.size() << 16) | (std::uint32_t) channels.size() });

    return result;
}

int meterType (juce::AudioProcessorParameter::Category category)
{
    using Category = juce::AudioProcessorParameter::Category;

    switch (category)
    {
        case Category::inputMeter:
            return 0;
        case Category::outputMeter:
            return 1;
        case Category::compressorLimiterGainReductionMeter:
            return 2;
        case Category::expanderGateGainReductionMeter:
            return 3;
        case Category::analysisMeter:
            return 4;
        case Category::genericParameter:
        case Category::inputGain:
        case Category::outputGain:
        case Category::otherMeter:
        default:
            return 5;
    }
}

juce::String idOf (juce::AudioProcessorParameter& parameter)
{
    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (&parameter))
        return withId->getParameterID();

    return juce::String (parameter.getParameterIndex());
}

juce::var codeToJson (std::uint32_t code)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("code", fourCharCodeToString (code));
    object->setProperty ("value", (juce::int64) code);
    return object;
}

juce::var hexToJson (std::uint32_t value)
{
    return "0x" + juce::String::toHexString ((juce::int64) value).paddedLeft ('0', 8);
}
} // namespace

const std::vector<StemFormat>& stemFormats()
{
    static const auto formats = makeStemFormats();
    return formats;
}

std::uint32_t pluginId (const juce::AudioProcessor& processor, const juce::AudioChannelSet& input,
                        const juce::AudioChannelSet& output, bool offline)
{
    return (std::uint32_t) processor.getAAXPluginIDForMainBusConfig (input, output, offline);
}

bool isMeterCategory (juce::AudioProcessorParameter::Category category)
{
    // The framework numbers its meter categories 0x20000 and up.
    return (static_cast<unsigned int> (category) & 0xffff0000u) == 0x20000u;
}

HostParameter hostParameterFor (juce::AudioProcessorParameter& parameter)
{
    return { idOf (parameter),
             parameter.getName (31),
             parameter.getName (4),
             parameter.getDefaultValue(),
             std::min (parameter.getNumSteps(), maxSteps),
             parameter.isDiscrete() };
}

HostParameter masterBypassParameter()
{
    return { masterBypassId, masterBypassName, juce::String (masterBypassName).substring (0, 4), 0.0f, 2, true };
}

Description describe (juce::AudioProcessor& processor, const PluginSettings& settings)
{
    Description description;

    description.displayNames.add (settings.pluginName);
    for (const auto& name : processor.getAlternateDisplayNames())
        description.displayNames.addIfNotAlreadyThere (name);

    description.manufacturer = settings.manufacturerName;
    description.description = settings.description;
    description.category = settings.category;
    description.manufacturerId = settings.manufacturerId;
    description.productId = settings.productId;

    for (auto* parameter : processor.getParameters())
    {
        if (isMeterCategory (parameter->getCategory()))
            description.meters.push_back ({ firstMeterId + (std::uint32_t) description.meters.size(),
                                            parameter->getName (1024), static_cast<int> (parameter->getCategory()),
                                            meterType (parameter->getCategory()), 1 });
        else
            description.parameters.push_back (hostParameterFor (*parameter));
    }

    // The processor names no bypass parameter of its own, so the wrapper adds one for the host.
    if (processor.getBypassParameter() == nullptr)
        description.parameters.push_back (masterBypassParameter());

    std::vector<std::uint32_t> meterTaps;
    for (const auto& meter : description.meters)
        meterTaps.push_back (meter.id);

    const auto hasMidi = settings.wantsMidiInput || settings.producesMidiOutput || settings.isMidiEffect;

    for (const auto& input : stemFormats())
    {
        for (const auto& output : stemFormats())
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (input.channels);
            layout.outputBuses.add (output.channels);

            if (! processor.checkBusesLayoutSupported (layout))
                continue;

            Configuration configuration;
            configuration.manufacturerId = settings.manufacturerId;
            configuration.productId = settings.productId;
            configuration.realtimePluginId = pluginId (processor, input.channels, output.channels, false);
            configuration.offlinePluginId = pluginId (processor, input.channels, output.channels, true);
            configuration.inputStemFormat = input.code;
            configuration.outputStemFormat = output.code;
            configuration.canBypass = settings.hostBypassAllowed;
            configuration.usesGenericInterface = ! processor.hasEditor();
            configuration.supportsMultiMono = settings.multiMonoAllowed;
            configuration.observesTransportState = true;
            configuration.hasAudioInput = true;
            configuration.hasAudioOutput = true;
            configuration.hasBufferLength = true;
            configuration.bypassPortBytes = 4;
            configuration.meterTaps = meterTaps;
            configuration.hasMidiNode = hasMidi;
            description.configurations.push_back (configuration);
        }
    }

    description.chunks = { { stateChunkId, "Plug-in State" }, { controlsChunkId, "Complete Controls State" } };
    return description;
}

int describeToHost (Host& host, const PluginSettings& settings)
{
    if (! host.createEffectDescriptor())
        return nullObjectError;

    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    host.registerEffect (settings.effectIdentifier, describe (*processor, settings));
    return 0;
}

juce::var toJson (const Description& description)
{
    auto* root = new juce::DynamicObject();

    juce::Array<juce::var> names;
    for (const auto& name : description.displayNames)
        names.add (name);

    root->setProperty ("displayNames", names);
    root->setProperty ("manufacturer", description.manufacturer);
    root->setProperty ("description", description.description);
    root->setProperty ("category", description.category);
    root->setProperty ("manufacturerId", codeToJson (description.manufacturerId));
    root->setProperty ("productId", codeToJson (description.productId));

    juce::Array<juce::var> configurations;
    for (const auto& c : description.configurations)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("manufacturerId", codeToJson (c.manufacturerId));
        object->setProperty ("productId", codeToJson (c.productId));
        object->setProperty ("realtimePluginId", codeToJson (c.realtimePluginId));
        object->setProperty ("offlinePluginId", codeToJson (c.offlinePluginId));
        object->setProperty ("inputStemFormat", hexToJson (c.inputStemFormat));
        object->setProperty ("outputStemFormat", hexToJson (c.outputStemFormat));
        object->setProperty ("canBypass", c.canBypass);
        object->setProperty ("usesGenericInterface", c.usesGenericInterface);
        object->setProperty ("supportsMultiMono", c.supportsMultiMono);
        object->setProperty ("observesTransportState", c.observesTransportState);
        object->setProperty ("audioInput", c.hasAudioInput);
        object->setProperty ("audioOutput", c.hasAudioOutput);
        object->setProperty ("bufferLength", c.hasBufferLength);
        object->setProperty ("bypassPortBytes", c.bypassPortBytes);

        juce::Array<juce::var> taps;
        for (const auto tap : c.meterTaps)
            taps.add (fourCharCodeToString (tap));
        object->setProperty ("meterTaps", taps);
        object->setProperty ("midiNode", c.hasMidiNode);
        configurations.add (object);
    }
    root->setProperty ("configurations", configurations);

    juce::Array<juce::var> parameters;
    for (const auto& p : description.parameters)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("id", p.id);
        object->setProperty ("name", p.name);
        object->setProperty ("shortName", p.shortName);
        object->setProperty ("default", p.defaultValue);
        object->setProperty ("steps", p.numSteps);
        object->setProperty ("discrete", p.discrete);
        parameters.add (object);
    }
    root->setProperty ("parameters", parameters);

    juce::Array<juce::var> meters;
    for (const auto& m : description.meters)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("id", codeToJson (m.id));
        object->setProperty ("name", m.name);
        object->setProperty ("category", hexToJson ((std::uint32_t) m.category));
        object->setProperty ("type", m.type);
        object->setProperty ("orientation", m.orientation);
        meters.add (object);
    }
    root->setProperty ("meters", meters);

    juce::Array<juce::var> chunks;
    for (const auto& c : description.chunks)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("id", codeToJson (c.id));
        object->setProperty ("name", c.name);
        chunks.add (object);
    }
    root->setProperty ("chunks", chunks);

    return root;
}
} // namespace HostDescription
