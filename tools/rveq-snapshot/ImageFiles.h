#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Snapshot
{
/** Writes the image as a PNG file, whole or not at all, and prints the file's path; says on
    stderr why not if the image is empty (an --area beside the component) or cannot be written. */
bool writeImage (const juce::Image& image, const juce::File& file);
} // namespace Snapshot
