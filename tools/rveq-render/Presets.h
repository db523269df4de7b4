#pragma once

#include "processor/FactoryPresets.h"

#include <vector>

namespace Render
{
/** A named starting point: a state document in the plug-in's XML form. */
using Preset = FactoryPresets::Preset;

/** The presets rveq-render knows: the factory presets sorted by name, then the user's own from
    the folder beside the settings file (~/Brimvane/RV-EQ Presets on Linux). A user preset that
    cannot be read has no XML and says so in its description. */
std::vector<Preset> getPresets();

/** The preset of that name, compared without regard to case; nullptr if there is none. */
const Preset* findPreset (const std::vector<Preset>& presets, const juce::String& name);
} // namespace Render
