# The Debian package (scripts/package): where a Linux user's hosts look for plug-ins and presets,
# the application and rveq-render on the PATH, with a desktop entry, an icon and a man page.
# Its dependencies are worked out from the binaries by dpkg-shlibdeps, with the window system's
# libraries that the framework loads at run time.
if (NOT UNIX OR APPLE)
    return()
endif()

get_target_property (rveq_vst3_bundle RVEQ_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
get_target_property (rveq_lv2_bundle RVEQ_LV2 JUCE_PLUGIN_ARTEFACT_FILE)

install (DIRECTORY "${rveq_vst3_bundle}" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install (DIRECTORY "${rveq_lv2_bundle}" "${RVEQ_LV2_PRESETS_BUNDLE}" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
install (DIRECTORY "${RVEQ_VST3_PRESETS_FOLDER}/" DESTINATION share/vst3/presets/Brimvane/RV-EQ)
install (PROGRAMS $<TARGET_FILE:RVEQ_Standalone> DESTINATION bin RENAME rv-eq)
install (TARGETS rveq-render RUNTIME DESTINATION bin)
install (FILES "${PROJECT_SOURCE_DIR}/packaging/rv-eq.desktop" DESTINATION share/applications)
install (FILES "${PROJECT_SOURCE_DIR}/packaging/rv-eq.svg" DESTINATION share/icons/hicolor/scalable/apps)

# Man pages are installed compressed.
set (rveq_man_page "${PROJECT_BINARY_DIR}/packaging/rveq-render.1.gz")
add_custom_command (OUTPUT "${rveq_man_page}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/packaging"
    COMMAND gzip -9 -n -c "${PROJECT_SOURCE_DIR}/packaging/rveq-render.1" > "${rveq_man_page}"
    DEPENDS "${PROJECT_SOURCE_DIR}/packaging/rveq-render.1"
    COMMENT "Compressing the man page")
add_custom_target (RVEQ_ManPage ALL DEPENDS "${rveq_man_page}")
install (FILES "${rveq_man_page}" DESTINATION share/man/man1)

# The copyright file Debian's tools and users look for: RV-EQ's licence, and that of the fonts
# compiled into the binaries, as the font package states it.
set (RVEQ_FONT_COPYRIGHT "/usr/share/doc/fonts-dejavu-core/copyright"
     CACHE FILEPATH "The licence of the fonts compiled into the binaries, shipped in the package")
if (NOT EXISTS "${RVEQ_FONT_COPYRIGHT}")
    message (FATAL_ERROR "No font licence at ${RVEQ_FONT_COPYRIGHT}: install fonts-dejavu-core, or set RVEQ_FONT_COPYRIGHT")
endif()
file (READ "${RVEQ_FONT_COPYRIGHT}" rveq_font_copyright)
string (REGEX REPLACE "^Format:[^\n]*\n" "" rveq_font_copyright "${rveq_font_copyright}")
set (rveq_copyright "${CMAKE_CURRENT_BINARY_DIR}/copyright")
file (WRITE "${rveq_copyright}"
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
      "Upstream-Name: RV-EQ\n"
      "Source: https://brimvane.com\n\n"
      "Files: *\n"
      "Copyright: Brimvane\n"
      "License: GPL-3+\n"
      " RV-EQ is free software: you can redistribute it and/or modify it under the terms of\n"
      " the GNU General Public License as published by the Free Software Foundation, either\n"
      " version 3 of the License, or (at your option) any later version.\n"
      " .\n"
      " On Debian systems, the full text of the GNU General Public License version 3 can be\n"
      " found in /usr/share/common-licenses/GPL-3.\n\n"
      "Comment: The binaries hold the DejaVu Sans fonts, whose licence follows.\n\n"
      "${rveq_font_copyright}")
install (FILES "${rveq_copyright}" DESTINATION share/doc/rv-eq)

# scripts/package builds what the package holds; packing does not build everything first.
set (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set (CPACK_GENERATOR DEB)
set (CPACK_PACKAGE_NAME rv-eq)
set (CPACK_PACKAGE_VENDOR Brimvane)
set (CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set (CPACK_PACKAGE_DESCRIPTION_SUMMARY "Channel equaliser plug-in (VST3, LV2) and application")
set (CPACK_PACKAGE_DESCRIPTION
     "RV-EQ is a channel equaliser: a low cut and a high cut filter, six bands (low shelf, low mid, mid 1, mid 2, high mid, high shelf), input and output gain, polarity and meters, with a frequency-response display and a live spectrum analyser. This package holds the VST3 and LV2 plug-ins with their factory presets, the standalone application and rveq-render, which runs the equaliser over audio files.")
set (CPACK_PACKAGING_INSTALL_PREFIX /usr)
set (CPACK_DEBIAN_PACKAGE_MAINTAINER "Brimvane <support@brimvane.com>")
set (CPACK_DEBIAN_PACKAGE_SECTION sound)
set (CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://brimvane.com")
set (CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
# The framework opens the X11 libraries at run time, which dpkg-shlibdeps cannot see; the
# libraries the binaries link are added to these.
set (CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxrandr2, libxinerama1, libxcursor1")
set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set (CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set (CPACK_STRIP_FILES ON)
include (CPack)
