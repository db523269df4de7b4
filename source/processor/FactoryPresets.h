#pragma once

#include "EmbeddedFile.h"

#include <juce_core/juce_core.h>

#include <vector>

/** The presets that ship with RV-EQ, compiled in from the repository's presets/ folder: the one
    source of the plug-in's own preset menu, the preset files hosts read, and rveq-render. */
namespace FactoryPresets
{
/** A named starting point: a state document in the plug-in's XML form that names only what it
    changes from the defaults. */
struct Preset
{
    juce::String name;        // the file name without its extension, e.g. "vocal-presence"
    juce::String label;       // what hosts and menus show: the description up to its first colon
    juce::String description; // the document's first comment
    juce::String xml;
};

/** Every factory preset, sorted by name. */
const std::vector<Preset>& all();

/** The preset of that name, compared without regard to case; nullptr if there is none. */
const Preset* find (const juce::String& name);

/** The whole saved state of a fresh instance with the preset applied, as its
    getStateInformation gives it: every parameter, the ones the preset leaves at their defaults. */
juce::MemoryBlock stateOf (const Preset& preset);
} // namespace FactoryPresets

/** The preset files, written by the build. */
namespace FactoryPresetFiles
{
extern const EmbeddedFile files[];
extern const int numFiles;
} // namespace FactoryPresetFiles
