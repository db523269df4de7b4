#pragma once

#include "DisplayGeometry.h"
#include "processor/FilterDesign.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <vector>

/** The combined response the display draws, from the same designs as the audio path. */
namespace ResponseCurve
{
/** The lowest level the curve shows, in dB; silence and deeper stop bands sit here. */
inline constexpr float floorDb = -36.0f;

/** The framework's magnitude of one section's design at a frequency (at most half the rate). */
double magnitude (const FilterDesign::Coefficients& design, double frequency, double sampleRate);

/** Where a section (an EqSnapshot::Section) runs, a Placement, rounded and limited as the audio
    path does: on both channels in a mono instance (numChannels < 2), which ignores placement. */
std::int32_t placementOf (const juce::AudioProcessorValueTreeState& parameters, int section, int numChannels);

/** The sections (EqSnapshot::Section) that shape a channel's sound, in chain order: those switched
    in and placed on the channel (0 is left or mid, 1 right or side; see placementOf), none while
    bypassed. */
std::vector<int> sectionsOn (const juce::AudioProcessorValueTreeState& parameters, int channel, int numChannels);

/** Whether a stereo instance's two channels run different sections, so that each has a curve of
    its own: some switched-in section is placed on one channel only. Never for a mono instance. */
bool channelsDiffer (const juce::AudioProcessorValueTreeState& parameters, int numChannels);

/** The level in dB at each of the curve's frequencies for the current parameter values: the
    product of the sections on the channel (see sectionsOn), flat while bypassed; by default a
    mono instance's, with every section switched in. Points above half the rate are never
    evaluated; they repeat the last point below it. */
std::array<float, DisplayGeometry::curvePoints> levels (const juce::AudioProcessorValueTreeState& parameters,
                                                        double sampleRate, int channel = 0, int numChannels = 1);
} // namespace ResponseCurve
