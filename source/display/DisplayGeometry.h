#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The display's geometry and sampling as pure functions of the component's size
    and the sample rate, so that they can be checked without drawing. Frequencies run
    logarithmically from 20 Hz to 22 kHz, gains from -18 to +18 dB. */
namespace DisplayGeometry
{
inline constexpr float minFrequency = 20.0f;
inline constexpr float maxFrequency = 22000.0f;
inline constexpr float maxGain = 18.0f;

/** The x of a frequency, clamped into the axis. */
float xForFrequency (float hz, float width) noexcept;

/** The frequency at an x, clamped into the axis; 20 Hz when the plot has no width. */
float frequencyForX (float x, float width) noexcept;

/** The y of a gain in dB, clamped into the axis. */
float yForGain (float decibels, float height) noexcept;

/** The gain at a y, clamped into the axis; -18 dB when the plot has no height. */
float gainForY (float y, float height) noexcept;

/** Where grid lines end and filled areas stop: one pixel inside the area that frequencies
    and gains map onto. */
juce::Rectangle<float> plotArea (float width, float height) noexcept;

/** A band's marker centre for its frequency and gain values, which are not limited by the
    frequency ceiling of the designs. */
juce::Point<float> bandPoint (float frequency, float gain, float width, float height) noexcept;

/** The grid: its frequency lines in Hz, those that carry a label, and its gain lines in dB,
    each of which carries one. The 1 kHz and 0 dB lines are drawn stronger than the others. */
inline constexpr std::array<int, 9> gridFrequencies { 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 };
inline constexpr std::array<int, 3> labelledFrequencies { 100, 1000, 10000 };
inline constexpr std::array<int, 5> gridGains { -12, -6, 0, 6, 12 };
inline constexpr float gridLineAlpha = 0.18f;
inline constexpr float mainGridLineAlpha = 0.38f;

/** A frequency label's box: centred on its line at x, along the plot's bottom edge. */
juce::Rectangle<float> frequencyLabelArea (float x, juce::Rectangle<float> plot) noexcept;

/** A gain label's box: standing on its line at y, inside the plot's left edge. */
juce::Rectangle<float> gainLabelArea (float y, juce::Rectangle<float> plot) noexcept;

/** What a frequency label reads: "100", "1k", "10k". */
juce::String frequencyLabel (int hz);

/** What a gain label reads: "+12", "+6", "0", "−6", "−12", with a true minus sign. */
juce::String gainLabel (int decibels);

/** The legend that names the two channels' curves while they differ, in the plot's top right
    corner or, right of the gain labels, its top left: its box, and in it a swatch of each
    curve's line before the curve's name, the names given their widths in pixels. */
struct Legend
{
    juce::Rectangle<float> box;
    std::array<juce::Rectangle<float>, 2> swatches, names;
};

Legend legend (juce::Rectangle<float> plot, float firstNameWidth, float secondNameWidth, bool onTheLeft) noexcept;

/** The tag of a band that runs on one channel only: a small box inside the plot beside its
    marker at centre, clear of the marker's disc, the band's label in it and the Q tag below it.
    Above and right of the disc; beside it where the plot ends above, and left of it where the
    plot ends on the right. */
juce::Rectangle<float> placementTagArea (juce::Point<float> centre, juce::Rectangle<float> plot) noexcept;

/** How near a press must be to grab a marker, in pixels (strictly nearer). */
inline constexpr float grabDistance = 20.0f;

/** The band whose marker a press at position grabs: the nearest one strictly within the
    grab distance, the lower band on a tie; -1 for none. */
int bandAt (const std::array<juce::Point<float>, 6>& markers, juce::Point<float> position) noexcept;

/** The rate the display draws at: the processor's once the host has given one, 44.1 kHz
    before that. */
double displaySampleRate (double processorRate) noexcept;

/** The response curve's sample frequencies: 220 points from exactly 20 Hz to 22 kHz. */
inline constexpr int curvePoints = 220;
float curveFrequency (int point) noexcept;

/** The analyser's points: 256 frequencies from 20 Hz to 22 kHz at equal steps of the axis. */
inline constexpr int analyserPoints = 256;
/** The analyser's levels on the plot's bottom and top edges, dB; levels beyond are drawn there. */
inline constexpr float analyserFloorDb = -90.0f;
inline constexpr float analyserCeilingDb = -12.0f;

inline constexpr int fftOrder = 11;
inline constexpr int fftSize = 1 << fftOrder;
float analyserFrequency (int point) noexcept;

/** The bins one analyser point averages: centre - half to centre + half, each limited to 1 to 1023. */
struct BinRange
{
    int centre;
    int half;
};

BinRange analyserBins (int point, float sampleRate) noexcept;
} // namespace DisplayGeometry
