#pragma once

#include "processor/FactoryPresets.h"

#include <vector>

namespace Render
{
/** A named starting point: a state document in the plug-in's XML form. */
using Preset = FactoryPresets::Preset;

/** The presets rveq-render knows, sorted by name. */
std::vector<Preset> getPresets();

/** The preset of that name, compared without regard to case; nullptr if there is none. */
const Preset* findPreset (const std::vector<Preset>& presets, const juce::String& name);
} // namespace Render
