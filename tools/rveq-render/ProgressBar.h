#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <ostream>

namespace Render
{
/** A one-line progress bar for a terminal, redrawn at most ten times a second
    and erased when done. Whoever owns it decides whether there is a terminal. */
class ProgressBar
{
public:
    /** Seconds from any fixed point; replaceable so that tests control time. */
    using Clock = std::function<double()>;

    ProgressBar (std::ostream& out, juce::int64 totalSamples, double sampleRate, Clock clock = {});

    /** Redraws if at least a tenth of a second has passed since the last drawing. */
    void update (juce::int64 samplesDone);

    /** Erases the bar, leaving the cursor at the start of an empty line. */
    void finish();

    int getNumDrawings() const noexcept { return numDrawings; }

private:
    void draw (juce::int64 samplesDone);

    std::ostream& out;
    juce::int64 totalSamples;
    double sampleRate;
    Clock clock;
    double lastDrawing = 0.0;
    int numDrawings = 0;
    size_t width = 0;
};
} // namespace Render
