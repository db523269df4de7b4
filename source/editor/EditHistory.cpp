/*
 * Groups the window's parameter edits into undo steps. Gesture starts and ends, changes noted
 * without a gesture, and state callbacks all collect in the open step. Each close triggers an
 * async update, and handleAsyncUpdate records the step once no gesture is open, dropping changes
 * that ended where they began. Undo and redo take a step from one deque, apply it with applying
 * set so its own gestures and notes are ignored, and push it onto the other. onChange follows each
 * recorded or moved step.
 */
#include "EditHistory.h"

#include "processor/Parameters.h"

#include <algorithm>

EditHistory::EditHistory (juce::AudioProcessor& processor)
{
    for (const int row : ParameterTable::controlRows)
    {
        // Each control row number is used directly as an index into getParameters().
        auto* parameter = processor.getParameters()[row];
        parameter->addListener (this);
        parameters.push_back (parameter);
    }
}

EditHistory::~EditHistory()
{
    // Cancelled before the listeners go, so no pending close runs against this object afterwards.
    cancelPendingUpdate();
    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

bool EditHistory::canUndo()
{
    // Closes a step that has just ended first, so it counts.
    handleUpdateNowIfNeeded();
    return ! undoSteps.empty();
}

bool EditHistory::canRedo()
{
    handleUpdateNowIfNeeded();
    return ! redoSteps.empty();
}

void EditHistory::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    // Our own undo and redo send gestures too; a gesture from another thread is not the window's.
    if (applying || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    const auto found = std::find_if (parameters.begin(), parameters.end(), [parameterIndex] (auto* p) {
        return p->getParameterIndex() == parameterIndex;
    });
    if (found == parameters.end())
        return;

    auto* parameter = *found;
    auto change = changeOf (parameter);

    if (gestureIsStarting)
    {
        // openGestures counts across all parameters. The before value is taken only at a
        // parameter's first start in the step, so two gestures on one parameter keep the earliest.
        ++openGestures;
        if (change == open.changes.end())
            open.changes.push_back ({ parameter, parameter->getValue(), parameter->getValue() });
        return;
    }

    // An end with no start counted leaves 0 rather than a negative count.
    openGestures = std::max (0, openGestures - 1);
    if (change != open.changes.end())
        change->after = parameter->getValue();

    // Closed once the event that made it is over: gestures that follow within it join the step.
    if (openGestures == 0)
        triggerAsyncUpdate();
}

std::vector<EditHistory::Change>::iterator EditHistory::changeOf (juce::AudioProcessorParameter* parameter)
{
    return std::find_if (open.changes.begin(), open.changes.end(),
                         [parameter] (const Change& c) { return c.parameter == parameter; });
}

void EditHistory::noteChangeWithoutGesture (juce::AudioProcessorParameter& parameter)
{
    if (applying)
        return;

    if (changeOf (&parameter) == open.changes.end())
        open.changes.push_back ({ &parameter, parameter.getValue(), parameter.getValue() });

    // Its value after the change is read when the step closes.
    if (std::find (noted.begin(), noted.end(), &parameter) == noted.end())
        noted.push_back (&parameter);
    // With no gesture to end, nothing else would close the step.
    triggerAsyncUpdate();
}

void EditHistory::noteStateChange (std::function<void (bool after)> setTo)
{
    if (applying)
        return;

    open.states.push_back (std::move (setTo));
    triggerAsyncUpdate();
}

void EditHistory::handleAsyncUpdate()
{
    // A gesture begun since the trigger keeps the step open; its end triggers another update.
    if (openGestures > 0)
        return;

    for (auto* parameter : noted)
        if (auto change = changeOf (parameter); change != open.changes.end())
            change->after = parameter->getValue();
    noted.clear();

    auto& changes = open.changes;
    // A drag from 0.3 back to 0.3 leaves no change. A step with neither changes nor states is not
    // recorded.
    changes.erase (std::remove_if (changes.begin(), changes.end(), [] (const Change& c) { return c.before == c.after; }),
                   changes.end());

    if (changes.empty() && open.states.empty())
        return;

    undoSteps.push_back (std::move (open));
    // Resets the moved-from step, so the next event starts empty.
    open = {};
    if (undoSteps.size() > capacity)
        undoSteps.pop_front();
    // A new step discards everything that could be redone.
    redoSteps.clear();

    if (onChange)
        onChange();
}

void EditHistory::apply (const Step& step, bool forwards)
{
    // Restores applying on every exit from apply.
    const juce::ScopedValueSetter<bool> ours (applying, true);

    auto set = [forwards] (const Change& change) {
        change.parameter->beginChangeGesture();
        change.parameter->setValueNotifyingHost (forwards ? change.after : change.before);
        change.parameter->endChangeGesture();
    };

    if (forwards)
    {
        std::for_each (step.changes.begin(), step.changes.end(), set);
        for (const auto& setTo : step.states)
            setTo (true);
    }
    else
    {
        std::for_each (step.changes.rbegin(), step.changes.rend(), set);
        // Reverse order undoes later states first: with two switches in one step, the first
        // switch's before snapshot is restored last.
        std::for_each (step.states.rbegin(), step.states.rend(), [] (const auto& setTo) { setTo (false); });
    }
}

void EditHistory::undo()
{
    move (undoSteps, redoSteps, false);
}

void EditHistory::redo()
{
    move (redoSteps, undoSteps, true);
}

void EditHistory::move (std::deque<Step>& from, std::deque<Step>& to, bool forwards)
{
    handleUpdateNowIfNeeded();
    // An edit still in a gesture is unfinished, so undo and redo wait. The flush above first
    // records a just-finished step, so that step is the one taken.
    if (from.empty() || openGestures > 0)
        return;

    auto step = std::move (from.back());
    from.pop_back();
    apply (step, forwards);
    to.push_back (std::move (step));

    if (onChange)
        onChange();
}
