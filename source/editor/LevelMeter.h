#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One segmented level meter of the window, a child of its own so that a new level repaints
    the meter alone, and only when it lights another number of segments. It draws in the
    editor's reference units, through the window's scale, exactly where the window would. */
class LevelMeter final : public juce::Component
{
public:
    explicit LevelMeter (juce::Colour meterColour);

    /** Places the meter over `area`, in reference units, of a window that `toWindow` scales to. */
    void place (juce::Rectangle<float> area, const juce::AffineTransform& toWindow);

    /** Shows a level in dB; repaints when the lit segments differ from those shown. */
    void setLevel (float levelDb);

    float getLevel() const noexcept { return shownDb; }

    void paint (juce::Graphics& g) override;

private:
    juce::Colour colour;
    juce::Rectangle<float> referenceArea;
    juce::AffineTransform toWindow;
    float shownDb = -100.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
