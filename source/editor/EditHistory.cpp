#include "EditHistory.h"

#include "processor/Parameters.h"

#include <algorithm>

EditHistory::EditHistory (juce::AudioProcessor& processor)
{
    for (const int row : ParameterTable::controlRows)
    {
        auto* parameter = processor.getParameters()[row];
        parameter->addListener (this);
        parameters.push_back (parameter);
    }
}

EditHistory::~EditHistory()
{
    cancelPendingUpdate();
    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

bool EditHistory::canUndo()
{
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
        ++openGestures;
        if (change == open.end())
            open.push_back ({ parameter, parameter->getValue(), parameter->getValue() });
        return;
    }

    openGestures = std::max (0, openGestures - 1);
    if (change != open.end())
        change->after = parameter->getValue();

    // Closed once the event that made it is over: gestures that follow within it join the step.
    if (openGestures == 0)
        triggerAsyncUpdate();
}

EditHistory::Step::iterator EditHistory::changeOf (juce::AudioProcessorParameter* parameter)
{
    return std::find_if (open.begin(), open.end(), [parameter] (const Change& c) { return c.parameter == parameter; });
}

void EditHistory::noteChangeWithoutGesture (juce::AudioProcessorParameter& parameter)
{
    if (applying)
        return;

    if (changeOf (&parameter) == open.end())
        open.push_back ({ &parameter, parameter.getValue(), parameter.getValue() });

    // Its value after the change is read when the step closes.
    if (std::find (noted.begin(), noted.end(), &parameter) == noted.end())
        noted.push_back (&parameter);
    triggerAsyncUpdate();
}

void EditHistory::handleAsyncUpdate()
{
    if (openGestures > 0)
        return;

    for (auto* parameter : noted)
        if (auto change = changeOf (parameter); change != open.end())
            change->after = parameter->getValue();
    noted.clear();

    open.erase (std::remove_if (open.begin(), open.end(), [] (const Change& c) { return c.before == c.after; }),
                open.end());

    if (open.empty())
        return;

    undoSteps.push_back (std::move (open));
    open = {};
    if (undoSteps.size() > capacity)
        undoSteps.pop_front();
    redoSteps.clear();

    if (onChange)
        onChange();
}

void EditHistory::apply (const Step& step, bool forwards)
{
    const juce::ScopedValueSetter<bool> ours (applying, true);

    auto set = [forwards] (const Change& change) {
        change.parameter->beginChangeGesture();
        change.parameter->setValueNotifyingHost (forwards ? change.after : change.before);
        change.parameter->endChangeGesture();
    };

    if (forwards)
        std::for_each (step.begin(), step.end(), set);
    else
        std::for_each (step.rbegin(), step.rend(), set);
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
    if (from.empty() || openGestures > 0)
        return;

    auto step = std::move (from.back());
    from.pop_back();
    apply (step, forwards);
    to.push_back (std::move (step));

    if (onChange)
        onChange();
}
