/*
 * Shows and steps a three-way placement parameter. The attachment calls show whenever the
 * parameter changes, and show picks the letters and tooltip from the row of the current mode. A
 * click writes the next index back through the attachment, which in turn calls show.
 */
#include "PlacementButton.h"

#include <cmath>

namespace
{
const char* const letters[2][3] { { "LR", "L", "R" }, { "MS", "M", "S" } };
const char* const tooltips[2][3] {
    { "Placement: both channels (click: left only)", "Placement: left only (click: right only)",
      "Placement: right only (click: both channels)" },
    { "Placement: mid and side (click: mid only)", "Placement: mid only (click: side only)",
      "Placement: side only (click: mid and side)" }
};

// Rounds to the nearest index and clamps it: 1.4 gives 1 and 2.6 gives 2, while NaN or infinity
// gives 0.
int indexOf (float placement) noexcept
{
    return std::isfinite (placement) ? juce::jlimit (0, 2, (int) std::lround (placement)) : 0;
}
} // namespace

PlacementButton::PlacementButton (RVEQAudioProcessor& processor, const char* placementId)
    : parameter (*processor.getParameterTree().getParameter (placementId)),
      attachment (parameter, [this] (float placement) { show (placement); })
{
    // The lit state follows the parameter through show, not the click itself.
    setClickingTogglesState (false);
    setWantsKeyboardFocus (false);
    // Runs show once with the parameter's present value, so letters and tooltip are set before the
    // first paint.
    attachment.sendInitialUpdate();
}

void PlacementButton::show (float placement)
{
    const auto index = indexOf (placement);
    setToggleState (index != 0, juce::dontSendNotification);
    setButtonText (letters[midSide ? 1 : 0][index]);
    setTooltip (tooltips[midSide ? 1 : 0][index]);
}

void PlacementButton::showMode (bool isMidSide)
{
    if (isMidSide == midSide)
        return;

    midSide = isMidSide;
    show (parameter.convertFrom0to1 (parameter.getValue()));
}

void PlacementButton::clicked()
{
    // Steps 0 to 1, 1 to 2 and 2 back to 0, sent as one complete gesture.
    const auto next = (indexOf (parameter.convertFrom0to1 (parameter.getValue())) + 1) % 3;
    attachment.setValueAsCompleteGesture ((float) next);
}
