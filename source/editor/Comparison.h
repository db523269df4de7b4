#pragma once

#include "processor/PluginProcessor.h"

/** Two settings slots, A and B, to compare. The slot in use is the parameters themselves; the
    other lives in the state tree as one child, so that it travels with the session. An older
    RV-EQ restores the tree whole and saves it back, child included, so nothing is lost across
    versions. Until A/B is first used there is no child and the state is what it always was.
    Message thread only. */
class Comparison
{
public:
    explicit Comparison (RVEQAudioProcessor& processor) noexcept;

    /** The state tree's child that holds the slot not in use. */
    static inline const juce::Identifier slotType { "COMPARE" };

    /** 'A' or 'B'. */
    char activeSlot();

    /** Puts the settings in use into the other slot and takes that slot's settings, setting each
        parameter that differs with a host gesture. The first switch finds the other slot a copy
        of the settings in use. */
    void switchTo (char slot);

    /** Copies the settings in use into the other slot. */
    void copyToOther();

    /** Told of each switch, with a way to put the slots back as they were before it (false) or
        after it (true): the window's history keeps it with the parameters the switch set. */
    std::function<void (std::function<void (bool after)>)> recordStateChange;

private:
    using Values = std::vector<std::pair<juce::String, float>>;

    Values currentValues() const;
    void storeOther (char active, const Values& values);
    juce::ValueTree storedSlot();
    void restoreSlot (const juce::ValueTree& slot);

    RVEQAudioProcessor& processor;
};
