/*
 * Runs an A/B comparison. The slot in use is the live parameter values, and the other slot is a
 * COMPARE child of the processor's state tree: one PARAM child per control row, holding its id and
 * value, plus an active property. switchTo reads the live values and the stored ones, stores the
 * live values marked with the slot switched to, then sets each parameter that differs. Every tree
 * access goes through processor.withStateTree. Detached copies of the child from before and after
 * a switch go to recordStateChange, so undo and redo can put it back.
 */
#include "Comparison.h"

#include "processor/Parameters.h"

#include <cmath>

namespace
{
const juce::Identifier activeProperty ("active");
const juce::Identifier parameterType ("PARAM");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");
} // namespace

Comparison::Comparison (RVEQAudioProcessor& p) noexcept
    : processor (p)
{
}

char Comparison::activeSlot()
{
    // With no stored child, or an active property other than "B", the slot in use is A. The
    // property names the slot in use, not the stored one.
    auto slot = 'A';
    processor.withStateTree ([&slot] (juce::ValueTree& state) {
        if (state.getChildWithName (slotType).getProperty (activeProperty).toString() == "B")
            slot = 'B';
    });
    return slot;
}

Comparison::Values Comparison::currentValues() const
{
    Values values;
    for (const int row : ParameterTable::controlRows)
    {
        const auto* id = ParameterTable::entries[(size_t) row].id;
        // A raw value, not a 0 to 1 one: switchTo converts it back with convertTo0to1 before
        // setting it.
        values.emplace_back (id, processor.getParameterTree().getRawParameterValue (id)->load());
    }
    return values;
}

void Comparison::storeOther (char active, const Values& values)
{
    // The new child replaces any COMPARE child in one withStateTree call. With none, removeChild
    // finds nothing to remove.
    juce::ValueTree slot (slotType);
    slot.setProperty (activeProperty, juce::String::charToString (active), nullptr);
    for (const auto& [id, value] : values)
        slot.appendChild (juce::ValueTree (parameterType, { { idProperty, id }, { valueProperty, value } }), nullptr);

    processor.withStateTree ([&slot] (juce::ValueTree& state) {
        state.removeChild (state.getChildWithName (slotType), nullptr);
        state.appendChild (slot, nullptr);
    });
}

juce::ValueTree Comparison::storedSlot()
{
    juce::ValueTree slot;
    // createCopy detaches the snapshot from later edits to the tree. With no child, the result is
    // an invalid tree.
    processor.withStateTree ([&slot] (juce::ValueTree& state) { slot = state.getChildWithName (slotType).createCopy(); });
    return slot;
}

void Comparison::restoreSlot (const juce::ValueTree& slot)
{
    processor.withStateTree ([&slot] (juce::ValueTree& state) {
        state.removeChild (state.getChildWithName (slotType), nullptr);
        // An invalid snapshot, taken before the first switch, leaves no COMPARE child, as before
        // A/B was used.
        if (slot.isValid())
            state.appendChild (slot.createCopy(), nullptr);
    });
}

void Comparison::switchTo (char slot)
{
    if (slot != 'A' && slot != 'B')
        return;

    const auto active = activeSlot();
    if (slot == active)
        return;

    // Taken before storeOther replaces the child, so undo can restore it.
    const auto before = storedSlot();
    const auto current = currentValues();

    // The other slot's values; one it does not name, or the first switch, keeps the current value.
    auto other = current;
    processor.withStateTree ([&other] (juce::ValueTree& state) {
        const auto stored = state.getChildWithName (slotType);
        for (auto& [id, value] : other)
        {
            // A missing child, a void value or a non-finite number leaves the current value, so
            // that parameter gets no gesture below.
            const auto child = stored.getChildWithProperty (idProperty, id);
            if (const auto v = child.getProperty (valueProperty); child.isValid() && ! v.isVoid())
                if (const auto number = (float) static_cast<double> (v); std::isfinite (number))
                    value = number;
        }
    });

    // Written before any parameter moves, so the child holds the settings that were in use, marked
    // with the slot now active.
    storeOther (slot, current);

    // other starts as a copy of current, so index i names the same parameter in both.
    for (size_t i = 0; i < other.size(); ++i)
    {
        if (other[i].second == current[i].second)
            continue;

        if (auto* parameter = processor.getParameterTree().getParameter (other[i].first))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (other[i].second));
            parameter->endChangeGesture();
        }
    }

    if (recordStateChange)
        recordStateChange ([this, before, after = storedSlot()] (bool isAfter) { restoreSlot (isAfter ? after : before); });
}

void Comparison::copyToOther()
{
    // Until a parameter is edited, the next switch finds no difference and sets no parameter.
    storeOther (activeSlot(), currentValues());
}
