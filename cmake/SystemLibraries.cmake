# Debian's JUCE is stripped of the copies of zlib, libpng, libjpeg, FLAC and
# Ogg Vorbis that upstream bundles, so they come from the system instead.
find_package (PkgConfig REQUIRED)
pkg_check_modules (JUCE_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)
