#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace testing_helpers
{
/** What a host hears from the plug-in: gesture begins and ends and value changes, by
    parameter ID, in the order they arrive. */
class HostRecorder final : public juce::AudioProcessorListener
{
public:
    enum class Kind
    {
        begin,
        change,
        end
    };

    struct Event
    {
        Kind kind;
        juce::String id;
        float value;
    };

    explicit HostRecorder (juce::AudioProcessor& p)
        : processor (p)
    {
        processor.addListener (this);
    }

    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        record (Kind::change, index, value);
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        record (Kind::begin, index, 0.0f);
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        record (Kind::end, index, 0.0f);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int count (Kind kind, const juce::String& id) const
    {
        auto n = 0;
        for (const auto& event : events)
            if (event.kind == kind && event.id == id)
                ++n;
        return n;
    }

    /** Where the first event of a kind for an ID arrived, or -1. */
    int indexOf (Kind kind, const juce::String& id) const
    {
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].kind == kind && events[i].id == id)
                return (int) i;
        return -1;
    }

    /** Where the last event of a kind for an ID arrived, or -1. */
    int lastIndexOf (Kind kind, const juce::String& id) const
    {
        for (auto i = (int) events.size() - 1; i >= 0; --i)
            if (events[(size_t) i].kind == kind && events[(size_t) i].id == id)
                return i;
        return -1;
    }

    /** The IDs that got any event, each once, in order of their first event. */
    juce::StringArray touchedIds() const
    {
        juce::StringArray ids;
        for (const auto& event : events)
            ids.addIfNotAlreadyThere (event.id);
        return ids;
    }

    /** Every change of the ID lies after its one begin and before its one end. */
    bool isFramedByOneGesture (const juce::String& id) const
    {
        if (count (Kind::begin, id) != 1 || count (Kind::end, id) != 1)
            return false;

        const auto begin = indexOf (Kind::begin, id);
        const auto end = indexOf (Kind::end, id);
        return begin < end && indexOf (Kind::change, id) > begin && lastIndexOf (Kind::change, id) < end;
    }

    std::vector<Event> events;

private:
    void record (Kind kind, int index, float value)
    {
        juce::String id;
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]))
            id = parameter->getParameterID();
        events.push_back ({ kind, id, value });
    }

    juce::AudioProcessor& processor;
};
} // namespace testing_helpers
