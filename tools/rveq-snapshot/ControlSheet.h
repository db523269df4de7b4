#pragma once

#include "look/RVEQLookAndFeel.h"

#include <utility>
#include <vector>

namespace Snapshot
{
class SwitchCell;

/** Every control the look-and-feel draws, in the states and sizes the editor uses, with small captions. */
class ControlSheet final : public juce::Component
{
public:
    ControlSheet();
    ~ControlSheet() override;

    void paint (juce::Graphics& g) override;

private:
    juce::Slider& addSlider (juce::Rectangle<int> bounds, const juce::String& caption);

    RVEQLookAndFeel lookAndFeel;
    juce::OwnedArray<juce::Slider> sliders;
    juce::OwnedArray<SwitchCell> cells;
    std::vector<std::pair<juce::Rectangle<int>, juce::String>> captions;
};
} // namespace Snapshot
