# The AAX format: Windows only, and only when a developer supplies the vendor's
# kit, which cannot be redistributed. Anywhere else this file does nothing.
#
#   cmake -S . -B build -G "Visual Studio 17 2022" -DRVEQ_AAX_SDK_PATH=C:/SDKs/aax-sdk
#
# The plug-in's AAX settings (category EQ, codes Bmvn/SBEQ, host bypass and
# multi-mono allowed, no MIDI) are the juce_add_plugin arguments in Plugin.cmake.
set (RVEQ_AAX_SDK_PATH "" CACHE PATH "Folder of the AAX SDK, for Windows builds")

set (RVEQ_AAX_ENABLED OFF)
if (WIN32 AND RVEQ_AAX_SDK_PATH)
    juce_set_aax_sdk_path ("${RVEQ_AAX_SDK_PATH}")
    list (APPEND RVEQ_FORMATS AAX)
    set (RVEQ_AAX_ENABLED ON)
elseif (RVEQ_AAX_SDK_PATH)
    message (STATUS "RV-EQ: AAX is built on Windows only; ignoring RVEQ_AAX_SDK_PATH")
endif()

# Called after juce_add_plugin: the DLL's version resource and manifest.
function (rveq_configure_aax_target)
    if (NOT RVEQ_AAX_ENABLED)
        return()
    endif()

    set (RVEQ_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
    configure_file ("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/resources/version.rc.in"
                    "${CMAKE_CURRENT_BINARY_DIR}/RVEQ_AAX_version.rc" @ONLY)
    target_sources (RVEQ_AAX PRIVATE
        "${CMAKE_CURRENT_BINARY_DIR}/RVEQ_AAX_version.rc"
        "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/resources/RV-EQ.manifest")
endfunction()
