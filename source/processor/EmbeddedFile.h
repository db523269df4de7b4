#pragma once

#include <cstddef>

/** A file compiled into the binary, as the build writes them (cmake/EmbedFiles.cmake): the
    factory presets and the editor's typefaces. */
struct EmbeddedFile
{
    const char* name; // the file's name without its folder
    const unsigned char* data;
    std::size_t size;
};
