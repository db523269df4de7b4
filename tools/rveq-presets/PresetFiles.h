#pragma once

#include "processor/FactoryPresets.h"

#include <juce_core/juce_core.h>

/** The factory presets as the preset files hosts read beside a plug-in. */
namespace PresetFiles
{
/** The plug-in's LV2 URI; the presets' URIs lie below it. */
juce::String lv2PluginUri();

/** The URI of a preset in the LV2 preset bundle. */
juce::String lv2PresetUri (const FactoryPresets::Preset& preset);

/** Writes an LV2 bundle of pset:Preset resources into `bundle` (a folder named *.lv2, made or
    emptied first): a manifest, and one description per preset whose state is the plug-in's own
    saved state, under its label. */
juce::Result writeLv2Bundle (const juce::File& bundle);

/** The class ID a VST3 host knows the plug-in's processor by, as the 32 hexadecimal digits a
    .vstpreset file holds. */
juce::String vst3ClassId();

/** A .vstpreset file's bytes: the header, the component state, and the chunk list. */
juce::MemoryBlock vstPreset (const juce::MemoryBlock& componentState);

/** Writes one "<label>.vstpreset" per preset into `folder` (made first). */
juce::Result writeVst3Presets (const juce::File& folder);
} // namespace PresetFiles
