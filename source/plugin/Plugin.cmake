# The plug-in's identity, shared by every format. Values the host or saved
# sessions depend on (codes, URI, bundle ID) must never change after release.
set (RVEQ_LV2_URI "https://brimvane.com/plugins/rv-eq")
set (RVEQ_FORMATS VST3 LV2 Standalone)

# The framework's LV2 step runs a helper at build time that loads the plug-in and opens its window
# once to describe the bundle, and an open window remembers its size in the user's settings file.
# The helper is defined here, before the framework would define its own from the same source, with
# a start-up step that gives it a temporary home: building never writes into the builder's home.
if ("LV2" IN_LIST RVEQ_FORMATS AND UNIX AND NOT TARGET juce_lv2_helper)
    get_target_property (rveq_plugin_client_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    add_executable (juce_lv2_helper
        "${rveq_plugin_client_path}/juce_audio_plugin_client/LV2/juce_LV2TurtleDumpProgram.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/Lv2HelperHome.cpp")
    add_executable (juce::juce_lv2_helper ALIAS juce_lv2_helper)
    target_compile_features (juce_lv2_helper PRIVATE cxx_std_17)
    set_target_properties (juce_lv2_helper PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
    set (THREADS_PREFER_PTHREAD_FLAG ON)
    find_package (Threads REQUIRED)
    target_link_libraries (juce_lv2_helper PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
endif ()

# Formats that need a vendor kit add themselves here when the kit is present.
include ("${CMAKE_CURRENT_LIST_DIR}/AaxFormat.cmake")

juce_add_plugin (RVEQ
    PRODUCT_NAME "RV-EQ"
    PLUGIN_NAME "RV-EQ"
    COMPANY_NAME "Brimvane"
    COMPANY_WEBSITE "https://brimvane.com"
    COMPANY_EMAIL "mailto:support@brimvane.com"
    DESCRIPTION "Six-band graphical equalizer and filters"
    VERSION ${PROJECT_VERSION}
    BUNDLE_ID "com.brimvane.rveq"
    PLUGIN_MANUFACTURER_CODE Bmvn
    PLUGIN_CODE SBEQ
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx EQ
    LV2URI "${RVEQ_LV2_URI}"
    AAX_IDENTIFIER "com.brimvane.rveq"
    AAX_CATEGORY AAX_ePlugInCategory_EQ
    DISABLE_AAX_BYPASS FALSE
    DISABLE_AAX_MULTI_MONO FALSE
    FORMATS ${RVEQ_FORMATS})

rveq_configure_aax_target()

# clang links a sanitizer's runtime into executables only, so the plug-in modules of an
# instrumented build take its symbols from the process that loads them: the framework's
# "no undefined symbols" link check is lifted for them there.
if (RVEQ_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    foreach (format IN ITEMS VST3 LV2)
        if (TARGET RVEQ_${format})
            target_link_options (RVEQ_${format} PRIVATE -Wl,-z,undefs)
        endif ()
    endforeach ()
endif ()
