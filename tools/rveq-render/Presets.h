#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

/** A file compiled into the tool. */
struct EmbeddedFile
{
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

namespace EmbeddedPresets
{
extern const EmbeddedFile files[];
extern const int numFiles;
} // namespace EmbeddedPresets

namespace Render
{
/** A named starting point: a state document in the plug-in's XML form. */
struct Preset
{
    juce::String name;        // the file name without its extension, e.g. "vocal-presence"
    juce::String description; // the document's first comment
    juce::String xml;
};

/** The presets compiled into the tool from the repository's presets folder, sorted by name. */
std::vector<Preset> getPresets();

/** The preset of that name, compared without regard to case; nullptr if there is none. */
const Preset* findPreset (const std::vector<Preset>& presets, const juce::String& name);
} // namespace Render
