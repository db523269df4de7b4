#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Synthesised mouse events for calling a component's handlers directly, as no real mouse
    exists in a test. Modifiers travel in the event, which is where handlers must read them. */
namespace mouse
{
inline const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys leftWithCtrl { juce::ModifierKeys::leftButtonModifier
                                               | juce::ModifierKeys::ctrlModifier };
inline const juce::ModifierKeys leftWithAlt { juce::ModifierKeys::leftButtonModifier
                                              | juce::ModifierKeys::altModifier };

/** An event at a position in the component's coordinates; originator is where it started
    (the component itself unless given). */
inline juce::MouseEvent at (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods = left,
                            juce::Component* originator = nullptr, int clicks = 1)
{
    // A fresh time for every event: a slider ignores a wheel event with the time of the last one.
    static juce::int64 tick = 0;
    const auto time = juce::Time (juce::Time::currentTimeMillis() + ++tick);
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             mods,
             juce::MouseInputSource::defaultPressure,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &component,
             originator != nullptr ? originator : &component,
             time,
             position,
             time,
             clicks,
             false };
}

inline juce::Point<float> centreOf (const juce::Component& component)
{
    return component.getLocalBounds().toFloat().getCentre();
}

/** A press and release on the component's centre, as a click. */
inline void click (juce::Component& component)
{
    const auto centre = centreOf (component);
    component.mouseDown (at (component, centre));
    component.mouseUp (at (component, centre, {}));
}

/** A press at the centre, a drag by an offset, and the release there. */
inline void drag (juce::Component& component, juce::Point<float> offset, juce::ModifierKeys mods = left)
{
    const auto start = centreOf (component);
    component.mouseDown (at (component, start, mods));
    component.mouseDrag (at (component, start + offset * 0.5f, mods));
    component.mouseDrag (at (component, start + offset, mods));
    component.mouseUp (at (component, start + offset, mods.withoutMouseButtons()));
}
} // namespace mouse
