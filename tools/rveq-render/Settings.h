#pragma once

#include "Presets.h"

#include "processor/PluginProcessor.h"

namespace Render
{
/** Applies a preset through the plug-in's own state restore. Warns about
    anything in it that the plug-in would ignore or clamp. */
void applyPreset (RVEQAudioProcessor& processor, const Preset& preset, juce::StringArray& warnings);

/** Reads a state file: the binary blob a host saves (also found inside a host's
    preset container), or its XML text. Fails with a message when the file cannot
    be read, holds neither form, or holds another plug-in's state. */
juce::Result readStateFile (const juce::File& file, juce::MemoryBlock& blob);

/** Restores a blob read by readStateFile, as a host would, with the same warnings as applyPreset. */
void applyState (RVEQAudioProcessor& processor, const juce::MemoryBlock& blob, const juce::String& source,
                 juce::StringArray& warnings);

/** Sets one parameter to a plain value typed by the user, in the parameter's
    units. Fails for an unknown ID (naming the close matches), a meter, or a value
    that is not a number; clamps an out-of-range value with a warning. Switches
    also take on and off. */
juce::Result applyParameterValue (RVEQAudioProcessor& processor, const juce::String& id, const juce::String& text,
                                  juce::StringArray& warnings);

/** The control IDs that look like a mistyped id, best first. */
juce::StringArray closeMatches (const juce::String& id);

/** The table printed by --list-parameters: ID, name, range with unit, default. */
juce::String describeParameters();

/** Writes the processor's state to a file: XML text if the name ends in .xml,
    otherwise the binary blob a host saves. The file is replaced only once complete. */
juce::Result writeStateFile (RVEQAudioProcessor& processor, const juce::File& file);
} // namespace Render
