# Writes a C++ source that holds the given files as byte arrays, for code that
# must find them wherever its binary is copied (the factory presets, the
# editor's typefaces). Run with cmake -P:
#   -DOUTPUT=<file.cpp> -DHEADER=<header to include> -DNAMESPACE=<name> -DFILES=<a;b;...>
# The source defines NAMESPACE::files, an array of EmbeddedFile
# (source/processor/EmbeddedFile.h), and NAMESPACE::numFiles. Unlike the
# framework's binary-data helper, the build reruns this whenever one of the
# files changes.
set (body "")
set (entries "")
set (index 0)

foreach (path IN LISTS FILES)
    get_filename_component (name "${path}" NAME)
    file (READ "${path}" hex HEX)
    file (SIZE "${path}" size)
    string (REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string (APPEND body "const unsigned char file${index}[] = { ${bytes} 0 };\n")
    string (APPEND entries "    { \"${name}\", file${index}, ${size} },\n")
    math (EXPR index "${index} + 1")
endforeach()

file (WRITE "${OUTPUT}"
"// Generated from the files it names by cmake/EmbedFiles.cmake; do not edit.
#include \"${HEADER}\"

namespace ${NAMESPACE}
{
namespace
{
${body}} // namespace

const EmbeddedFile files[] = {
${entries}};

const int numFiles = ${index};
} // namespace ${NAMESPACE}
")
