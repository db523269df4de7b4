#pragma once

#include "processor/EmbeddedFile.h"

/** The typeface files every text of the plug-in is drawn with, written by the build from the
    system's DejaVu fonts (source/CMakeLists.txt). Read through look/Fonts.h. */
namespace TypefaceFiles
{
extern const EmbeddedFile files[];
extern const int numFiles;
} // namespace TypefaceFiles
