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
