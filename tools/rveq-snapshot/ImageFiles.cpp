#include "ImageFiles.h"

#include <iostream>

namespace Snapshot
{
namespace
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    // Written whole beside the old image before it replaces it: a failure leaves the old one.
    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream stream (temporary.getFile());
        juce::PNGImageFormat png;
        // The PNG writer does not look at what each write returns: the stream's status tells.
        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
            return false;

        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

bool writeImage (const juce::Image& image, const juce::File& file)
{
    if (! image.isValid())
    {
        std::cerr << "rveq-snapshot: --area leaves nothing of the component to draw for " << file.getFileName() << "\n";
        return false;
    }

    if (! writePng (image, file))
    {
        std::cerr << "rveq-snapshot: cannot write " << file.getFullPathName() << "\n";
        return false;
    }

    std::cout << file.getFullPathName() << "\n";
    return true;
}
} // namespace Snapshot
