#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps an opaque component's paint as an image at the scale it is shown, redrawing only the
    areas marked for repainting, as the framework's own buffering does, with two differences:

    - while nothing is kept and the whole component is to be painted (it was resized, or shown
      for the first time), it paints straight through and keeps nothing, so that a resize costs
      no more than an unbuffered paint; the image is made at the first partial paint after it;
    - at a fractional scale the image covers the last partial pixel too, so it is never resampled. */
class KeptImage final : public juce::CachedComponentImage
{
public:
    /** For an opaque component; set it with Component::setCachedComponentImage. */
    explicit KeptImage (juce::Component& component) noexcept;

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    juce::Component& owner;
    juce::Image image;
    float scale = 0.0f;

    /** The areas of the image, in the component's coordinates, that show what it would paint now. */
    juce::RectangleList<int> kept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeptImage)
};
