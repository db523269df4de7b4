/*
 * Draws a one-line text bar that overwrites itself with a carriage return, throttled by a clock
 * that defaults to the high-resolution millisecond counter in seconds. update() decides whether to
 * draw, draw() formats the line and records the widest one, and finish() blanks that width.
 */
#include "ProgressBar.h"

namespace Render
{
namespace
{
constexpr double secondsBetweenDrawings = 0.1;
constexpr int barCells = 30;
} // namespace

ProgressBar::ProgressBar (std::ostream& outToUse, juce::int64 total, double rate, Clock clockToUse)
    : out (outToUse),
      totalSamples (total),
      sampleRate (rate),
      clock (clockToUse ? std::move (clockToUse) : [] { return juce::Time::getMillisecondCounterHiRes() * 0.001; })
{
}

void ProgressBar::update (juce::int64 samplesDone)
{
    const auto now = clock();

    // The first call always draws because numDrawings is 0; later calls within 0.1 s of the last
    // drawing are dropped.
    if (numDrawings > 0 && now - lastDrawing < secondsBetweenDrawings)
        return;

    lastDrawing = now;
    draw (samplesDone);
}

void ProgressBar::draw (juce::int64 samplesDone)
{
    // A zero total shows as complete. Example: 1000 of 4000 samples gives 0.25, so 7 of 30 cells
    // (7.5 truncated) and 25%.
    const auto fraction =
        totalSamples > 0 ? juce::jlimit (0.0, 1.0, (double) samplesDone / (double) totalSamples) : 1.0;
    const auto filled = (int) (fraction * barCells);

    juce::String line ("\r[");
    line << juce::String::repeatedString ("#", filled) << juce::String::repeatedString (".", barCells - filled) << "] "
         << juce::String (juce::roundToInt (fraction * 100.0)).paddedLeft (' ', 3) << "%  "
         << juce::String ((double) samplesDone / sampleRate, 1) << " of "
         << juce::String ((double) totalSamples / sampleRate, 1) << " s";

    const auto text = line.toStdString();
    // finish() erases with this many spaces, so it must cover the longest line ever drawn.
    width = std::max (width, text.size());
    out << text << std::flush;
    ++numDrawings;
}

void ProgressBar::finish()
{
    // Nothing was printed if update was never called, so there is nothing to erase.
    if (numDrawings > 0)
        out << "\r" << std::string (width, ' ') << "\r" << std::flush;
}
} // namespace Render
