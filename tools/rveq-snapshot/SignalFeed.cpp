/*
 * Drives the processor as a host would, with no audio device or message loop. prepareProcessor
 * sets a mono or stereo layout, loads an optional factory preset, applies the --set values and
 * then prepares for playback. runAudioAndTicks must follow it: it feeds generated blocks of 512
 * samples and calls each timer's callback directly between them. The private Signal class makes
 * the pink noise, sine or silence that fills those blocks.
 */
#include "SignalFeed.h"

#include "editor/PresetSession.h"

#include <iostream>

namespace Snapshot
{
namespace
{
constexpr int blockSize = 512;

/** The test signals, the same on both channels. Pink noise is white noise through a
    fixed set of one-pole filters (about -3 dB per octave), from a fixed seed. */
class Signal
{
public:
    /** The second channel can be set lower, so that a stereo pair of meters shows two levels. */
    Signal (const juce::String& kind, float levelDb, double sampleRate, float secondChannelDb = 0.0f)
        : gain (juce::Decibels::decibelsToGain (levelDb)),
          secondChannelGain (juce::Decibels::decibelsToGain (secondChannelDb)),
          rate (sampleRate)
    {
        // sine:440 gives 440 Hz and plain sine gives 1000 Hz; any kind other than sine or silence
        // stays pink.
        if (kind.startsWith ("sine"))
        {
            type = Type::sine;
            frequency = kind.contains (":") ? kind.fromFirstOccurrenceOf (":", false, false).getDoubleValue() : 1000.0;
        }
        else if (kind == "silence")
            type = Type::silence;
    }

    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto value = next() * gain;
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, c == 0 ? value : value * secondChannelGain);
        }
    }

private:
    enum class Type
    {
        pink,
        sine,
        silence
    };

    float next()
    {
        if (type == Type::silence)
            return 0.0f;

        if (type == Type::sine)
        {
            const auto value = (float) std::sin (phase);
            // Wrapping the phase at 2 pi keeps it small, so the sine's accuracy does not drift
            // over a long run.
            phase = std::fmod (phase + juce::MathConstants<double>::twoPi * frequency / rate,
                               juce::MathConstants<double>::twoPi);
            return value;
        }

        const auto white = random.nextFloat() * 2.0f - 1.0f;
        b0 = 0.99886f * b0 + white * 0.0555179f;
        b1 = 0.99332f * b1 + white * 0.0750759f;
        b2 = 0.96900f * b2 + white * 0.1538520f;
        b3 = 0.86650f * b3 + white * 0.3104856f;
        b4 = 0.55000f * b4 + white * 0.5329522f;
        b5 = -0.7616f * b5 - white * 0.0168980f;
        const auto pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362f;
        // b6 is updated after the sum, so each sample uses the previous sample's white term.
        b6 = white * 0.115926f;
        return pink * 0.2f; // about unit peak
    }

    Type type = Type::pink;
    float gain;
    float secondChannelGain;
    double rate;
    double frequency = 1000.0;
    double phase = 0.0;
    // A fixed seed makes the noise, and so the images, the same on every run.
    juce::Random random { 20240607 };
    float b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
};
} // namespace

bool prepareProcessor (RVEQAudioProcessor& processor, const Options& options, int numChannels)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);

    // A factory preset first, so that settings given as well show it changed.
    if (options.preset.isNotEmpty())
    {
        // The session is used only to find and load the preset; an unknown name or a failed load
        // returns false, and the caller exits with 2.
        PresetSession session (processor, {});
        const auto entry = session.getLibrary().findByName (options.preset);
        if (! entry.has_value() || session.load (*entry).failed())
        {
            std::cerr << "rveq-snapshot: no factory preset \"" << options.preset << "\"\n";
            return false;
        }
    }

    for (const auto& [id, value] : options.settings)
    {
        auto* parameter = processor.getParameterTree().getParameter (id);
        if (parameter == nullptr)
        {
            std::cerr << "rveq-snapshot: no parameter \"" << id << "\"\n";
            return false;
        }
        // Settings come after the preset, so they override it; convertTo0to1 turns the plain value
        // into the normalised value the parameter is set with.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Both calls use the rate and block size that runAudioAndTicks feeds later.
    processor.setRateAndBufferSizeDetails (options.rate, blockSize);
    processor.prepareToPlay (options.rate, blockSize);
    return true;
}

void runAudioAndTicks (RVEQAudioProcessor& processor, const Options& options, int numChannels,
                       const std::vector<juce::Timer*>& timers)
{
    // The second channel is 4 dB lower, about 0.63 of the first, so stereo meters show two levels.
    Signal signal (options.signal, options.levelDb, options.rate, -4.0f);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    // At 48000 Hz a tick is 1584 samples.
    const auto samplesPerTick = juce::roundToInt (options.rate * 0.033);

    for (int tick = 0, fed = 0; tick < options.ticks; ++tick)
    {
        // fed carries over between ticks, so blocks stay whole and the audio keeps pace on
        // average: at 48000 Hz the first tick runs 4 blocks, up to 2048 samples, and the second
        // runs 3 blocks, up to 3584, which passes 3168.
        for (; fed < (tick + 1) * samplesPerTick; fed += blockSize)
        {
            signal.fill (buffer);
            processor.processBlock (buffer, midi);
        }

        // Calling timerCallback directly runs each timer's code after that tick's audio, in the
        // order of the list.
        for (auto* timer : timers)
            timer->timerCallback();
    }
}
} // namespace Snapshot
