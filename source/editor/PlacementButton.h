#pragma once

#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A section's stereo placement on its column card: "LR", "L" or "R" (in Mid/Side "MS", "M" or
    "S"), lit when the section runs on one channel only. A click steps to the next placement,
    both, first, second and round again, as one gesture. Takes no keyboard focus, as no switch
    of the window does. */
class PlacementButton final : public juce::ToggleButton
{
public:
    PlacementButton (RVEQAudioProcessor& processor, const char* placementId);

    /** Takes up the mode's letters; the window calls it at every tick, and it repaints only
        when they change. */
    void showMode (bool midSide);

private:
    using juce::ToggleButton::clicked;
    void clicked() override;
    void show (float placement);

    juce::RangedAudioParameter& parameter;
    juce::ParameterAttachment attachment;
    bool midSide = false;
};
