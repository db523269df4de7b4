#pragma once

#include "FilterDesign.h"

/** The sections designed to follow their analog prototypes up to the top of the
    audio band, where the classic (bilinear) designs cramp the shapes towards
    Nyquist. The prototypes are the ones the classic makers discretise: same
    frequency, Q and gain, same shapes. Below about an eighth of the rate the two
    designs agree, since the bilinear transform only bends the top of the band. */
namespace MatchedDesign
{
/** Takes the same arguments as FilterDesign::designSection and means the same
    by them, so a caller picks one or the other. Allocation-free and without locks:
    safe on the audio thread. The frequency must already be limited. */
FilterDesign::Coefficients designSection (int section, double sampleRate, float frequency, float q,
                                          float gainFactor) noexcept;
} // namespace MatchedDesign
