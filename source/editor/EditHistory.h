#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <deque>
#include <functional>
#include <vector>

/** The window's undo history: one step per edit made in the window, from the first gesture that
    opens it to the last that closes it, with every gesture that follows within the same event
    (a drag with the switch it turns on, a click on a switch, a marker drag, RESET's gestures).
    Only changes framed by the window's gestures are recorded: a host's automation and its own
    undo send none, and belong to its history. Undo and redo set their values with gestures, like
    any edit, so that the host records them too. Message thread only. */
class EditHistory final : private juce::AudioProcessorParameter::Listener, private juce::AsyncUpdater
{
public:
    /** Follows the gestures of every parameter of `processor` that is not a meter. */
    explicit EditHistory (juce::AudioProcessor& processor);
    ~EditHistory() override;

    /** Steps kept; older ones are forgotten. */
    static constexpr size_t capacity = 200;

    /** Takes a change the window is about to make without a gesture (a marker grabbed switches
        its band in) into the step of the event that makes it. */
    void noteChangeWithoutGesture (juce::AudioProcessorParameter& parameter);

    /** Takes a change of what the window keeps beside the parameters (the slot in use, the
        preset in use) into the step of the current event. Undo calls `setTo (false)` after
        putting the parameters back, redo `setTo (true)` after setting them again. */
    void noteStateChange (std::function<void (bool after)> setTo);

    bool canUndo();
    bool canRedo();
    void undo();
    void redo();

    /** Called whenever canUndo or canRedo may have changed. */
    std::function<void()> onChange;

private:
    struct Change
    {
        juce::AudioProcessorParameter* parameter;
        float before, after;
    };
    struct Step
    {
        std::vector<Change> changes;
        std::vector<std::function<void (bool after)>> states;
    };

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    void handleAsyncUpdate() override;
    std::vector<Change>::iterator changeOf (juce::AudioProcessorParameter* parameter);
    void apply (const Step& step, bool forwards);

    /** Takes the last step of `from`, sets its values (after it when forwards, before it
        otherwise) and keeps it at the end of `to`. */
    void move (std::deque<Step>& from, std::deque<Step>& to, bool forwards);

    std::vector<juce::AudioProcessorParameter*> parameters;
    std::deque<Step> undoSteps, redoSteps;

    Step open;
    std::vector<juce::AudioProcessorParameter*> noted;
    int openGestures = 0;
    bool applying = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditHistory)
};
