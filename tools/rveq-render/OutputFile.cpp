#include "OutputFile.h"

#include <cstdio>
#include <sys/stat.h>

namespace Render
{
namespace
{
/** Passes everything on to a stream it does not own. */
class ForwardingStream final : public juce::OutputStream
{
public:
    explicit ForwardingStream (juce::OutputStream& targetToUse)
        : target (targetToUse)
    {
    }

    void flush() override { target.flush(); }
    bool setPosition (juce::int64 position) override { return target.setPosition (position); }
    juce::int64 getPosition() override { return target.getPosition(); }
    bool write (const void* data, size_t numBytes) override { return target.write (data, numBytes); }

private:
    juce::OutputStream& target;
};
} // namespace

AtomicOutputFile::AtomicOutputFile (const juce::File& destinationToUse)
    : destination (destinationToUse)
{
}

AtomicOutputFile::~AtomicOutputFile()
{
    stream.reset();

    if (! committed && temporary != juce::File())
        temporary.deleteFile();
}

juce::Result AtomicOutputFile::open()
{
    // Hidden, beside the destination: the same file system, so the final rename is atomic.
    const auto folder = destination.getParentDirectory();
    temporary = folder.getNonexistentChildFile ("." + destination.getFileName() + ".rveq-partial", "", false);
    stream = std::make_unique<juce::FileOutputStream> (temporary);

    if (stream->failedToOpen())
    {
        stream.reset();
        temporary = juce::File();
        return juce::Result::fail ("cannot create a file in " + folder.getFullPathName() + ": "
                                   + juce::String (strerror (errno)));
    }

    return juce::Result::ok();
}

std::unique_ptr<juce::OutputStream> AtomicOutputFile::createSharedStream()
{
    return std::make_unique<ForwardingStream> (*stream);
}

juce::Result AtomicOutputFile::commit()
{
    if (temporary == juce::File() || committed)
        return juce::Result::fail ("nothing to write to " + destination.getFullPathName());

    if (stream != nullptr)
    {
        stream->flush();
        const auto status = stream->getStatus();
        stream.reset();

        if (status.failed())
            return juce::Result::fail ("writing " + temporary.getFullPathName()
                                       + " failed: " + status.getErrorMessage());
    }

    // A replaced file keeps the permissions its owner gave it.
    struct stat previous
    {
    };
    if (stat (destination.getFullPathName().toRawUTF8(), &previous) == 0)
        chmod (temporary.getFullPathName().toRawUTF8(), previous.st_mode & 07777);

    if (std::rename (temporary.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) != 0)
        return juce::Result::fail ("cannot replace " + destination.getFullPathName() + ": "
                                   + juce::String (strerror (errno)));

    committed = true;
    return juce::Result::ok();
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    struct stat infoA
    {
    };
    struct stat infoB
    {
    };

    if (stat (a.getFullPathName().toRawUTF8(), &infoA) == 0 && stat (b.getFullPathName().toRawUTF8(), &infoB) == 0)
        return infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;

    return a == b;
}

juce::Result checkReplaceable (const juce::File& file, const juce::String& role)
{
    const auto name = file.getFullPathName();

    if (file.isDirectory())
        return juce::Result::fail (role + " " + name + " is a folder");

    if (! file.getParentDirectory().isDirectory())
        return juce::Result::fail ("the folder of " + role + " " + name + " does not exist");

    struct stat info
    {
    };

    // The owner's write bit, not access(): a superuser may write anything, but a
    // file someone made read-only is not to be replaced behind their back.
    if (stat (name.toRawUTF8(), &info) == 0 && ((info.st_mode & S_IWUSR) == 0 || ! S_ISREG (info.st_mode)))
        return juce::Result::fail (role + " " + name + " exists and cannot be replaced ("
                                   + (S_ISREG (info.st_mode) ? "it is read-only" : "it is not a regular file") + ")");

    return juce::Result::ok();
}
} // namespace Render
