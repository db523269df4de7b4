#include "DisplayGeometry.h"

#include <cmath>

namespace DisplayGeometry
{
namespace
{
// The mapping area starts one pixel outside the plot area on every side.
constexpr float mappingLeft = 13.0f;
constexpr float mappingTop = 10.0f;
const float axisLogSpan = std::log (maxFrequency / minFrequency); // ln 1100

float mappingWidth (float width) noexcept
{
    return std::max (width - 2.0f * mappingLeft, 0.0f);
}

float mappingHeight (float height) noexcept
{
    return std::max (height - 2.0f * mappingTop, 0.0f);
}

/** A clamp that also sends a value that is not a number to the lower end, so no drawing coordinate is NaN. */
float clampOrLower (float value, float lower, float upper) noexcept
{
    return value >= lower ? std::min (value, upper) : lower;
}
} // namespace

float xForFrequency (float hz, float width) noexcept
{
    return mappingLeft
           + mappingWidth (width) * std::log (clampOrLower (hz, minFrequency, maxFrequency) / minFrequency)
                 / axisLogSpan;
}

float frequencyForX (float x, float width) noexcept
{
    const auto w = mappingWidth (width);

    if (w <= 0.0f)
        return minFrequency;

    return minFrequency * std::pow (maxFrequency / minFrequency, clampOrLower ((x - mappingLeft) / w, 0.0f, 1.0f));
}

float yForGain (float decibels, float height) noexcept
{
    return mappingTop
           + mappingHeight (height) * (maxGain - clampOrLower (decibels, -maxGain, maxGain)) / (2.0f * maxGain);
}

float gainForY (float y, float height) noexcept
{
    const auto h = mappingHeight (height);

    if (h <= 0.0f)
        return -maxGain;

    return maxGain - 2.0f * maxGain * clampOrLower ((y - mappingTop) / h, 0.0f, 1.0f);
}

juce::Rectangle<float> plotArea (float width, float height) noexcept
{
    const auto frameWidth = std::max (width - 2.0f, 0.0f);
    const auto frameHeight = std::max (height - 2.0f, 0.0f);
    return { 14.0f, 11.0f, std::max (frameWidth - 26.0f, 0.0f), std::max (frameHeight - 20.0f, 0.0f) };
}

juce::Point<float> bandPoint (float frequency, float gain, float width, float height) noexcept
{
    return { xForFrequency (frequency, width), yForGain (gain, height) };
}

int bandAt (const std::array<juce::Point<float>, 6>& markers, juce::Point<float> position) noexcept
{
    auto band = -1;
    auto nearest = grabDistance;

    for (size_t b = 0; b < markers.size(); ++b)
    {
        const auto distance = position.getDistanceFrom (markers[b]);

        if (distance < nearest)
        {
            band = (int) b;
            nearest = distance;
        }
    }

    return band;
}

double displaySampleRate (double processorRate) noexcept
{
    return std::isfinite (processorRate) && processorRate > 0.0 ? processorRate : 44100.0;
}

float curveFrequency (int point) noexcept
{
    return minFrequency * std::pow (maxFrequency / minFrequency, (float) point / (float) (curvePoints - 1));
}

float analyserFrequency (int point) noexcept
{
    return minFrequency * std::pow (maxFrequency / minFrequency, (float) point / (float) (analyserPoints - 1));
}

BinRange analyserBins (int point, float sampleRate) noexcept
{
    const auto position = analyserFrequency (point) * (float) fftSize / sampleRate;
    return { juce::jlimit (1, fftSize / 2 - 2, juce::roundToInt (position)),
             juce::jlimit (1, 10, juce::roundToInt (position * 0.035f)) };
}
juce::Rectangle<float> frequencyLabelArea (float x, juce::Rectangle<float> plot) noexcept
{
    return { x - 12.0f, plot.getBottom() - 11.0f, 24.0f, 10.0f };
}

juce::Rectangle<float> gainLabelArea (float y, juce::Rectangle<float> plot) noexcept
{
    return { plot.getX() + 3.0f, y - 8.0f, 24.0f, 9.0f };
}

Legend legend (juce::Rectangle<float> plot, float firstNameWidth, float secondNameWidth, bool onTheLeft) noexcept
{
    // Left to right: padding, swatch, first name, a wider gap between the two entries, swatch,
    // second name, padding. The box stands clear of the plot's top edge and of its right edge,
    // or on the left of the gain labels' column.
    constexpr float padding = 5.0f, swatchWidth = 14.0f, nameGap = 4.0f, entryGap = 9.0f, height = 13.0f;
    const auto width = 2.0f * (padding + swatchWidth + nameGap) + firstNameWidth + entryGap + secondNameWidth;
    const auto left = onTheLeft ? gainLabelArea (0.0f, plot).getRight() + 6.0f : plot.getRight() - 4.0f - width;
    const auto top = plot.getY() + 3.0f;

    Legend result;
    result.box = { left, top, width, height };
    auto x = left + padding;
    result.swatches[0] = { x, top, swatchWidth, height };
    x += swatchWidth + nameGap;
    result.names[0] = { x, top, firstNameWidth, height };
    x += firstNameWidth + entryGap;
    result.swatches[1] = { x, top, swatchWidth, height };
    x += swatchWidth + nameGap;
    result.names[1] = { x, top, secondNameWidth, height };
    return result;
}

juce::Rectangle<float> placementTagArea (juce::Point<float> centre, juce::Rectangle<float> plot) noexcept
{
    // The marker's disc has a radius of 8 and its label reaches 6 above the centre. Diagonally
    // above, the box's nearer lower corner, 6 across and 6 up, lies outside both; level with the
    // centre, 9 across clears the disc, and the box ends above the Q tag, 10.5 below.
    constexpr float size = 11.0f;
    const auto above = centre.y - 6.0f - size >= plot.getY();
    const auto across = above ? 6.0f : 9.0f;
    const auto onTheRight = centre.x + across + size <= plot.getRight();
    return { onTheRight ? centre.x + across : centre.x - across - size,
             above ? centre.y - 6.0f - size : centre.y - size / 2.0f, size, size };
}

juce::String frequencyLabel (int hz)
{
    return hz >= 1000 ? juce::String (hz / 1000) + "k" : juce::String (hz);
}

juce::String gainLabel (int decibels)
{
    if (decibels == 0)
        return "0";

    // U+2212 MINUS SIGN: as wide as the plus, where a hyphen would look short.
    return (decibels > 0 ? juce::String ("+") : juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")))
         + juce::String (std::abs (decibels));
}
} // namespace DisplayGeometry
