#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Holds a window as a host's window does and records every area that the window or its
    children mark for repainting, as the host's window would receive them; `take` hands over
    what was marked since the last call. Nothing is painted on its own. */
class RepaintRecorder final : public juce::Component
{
public:
    explicit RepaintRecorder (juce::Component& window)
    {
        addAndMakeVisible (window);
        setSize (window.getWidth(), window.getHeight());
        setVisible (true);

        // A component's repaints reach its parents' cached images: this one keeps the areas.
        setCachedComponentImage (new Recorder (*this));
        take();
    }

    ~RepaintRecorder() override { removeAllChildren(); }

    juce::RectangleList<int> take()
    {
        auto areas = marked;
        marked.clear();
        return areas;
    }

private:
    struct Recorder final : public juce::CachedComponentImage
    {
        explicit Recorder (RepaintRecorder& r)
            : recorder (r)
        {
        }

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return invalidate (recorder.getLocalBounds()); }
        void releaseResources() override {}

        bool invalidate (const juce::Rectangle<int>& area) override
        {
            recorder.marked.add (area.getIntersection (recorder.getLocalBounds()));
            return true;
        }

        RepaintRecorder& recorder;
    };

    juce::RectangleList<int> marked;
};
