# Debian's JUCE is stripped of the copies of zlib, libpng, libjpeg, FLAC and
# Ogg Vorbis that upstream bundles, so on Linux they come from the system. The
# upstream JUCE used for Windows builds carries its own.
add_library (rveq_system_libraries INTERFACE)

if (UNIX AND NOT APPLE)
    find_package (PkgConfig REQUIRED)
    pkg_check_modules (JUCE_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
        flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)
    target_link_libraries (rveq_system_libraries INTERFACE PkgConfig::JUCE_SYSTEM_LIBS)
endif()
