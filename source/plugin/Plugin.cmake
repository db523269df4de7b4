# The plug-in's identity, shared by every format. Values the host or saved
# sessions depend on (codes, URI, bundle ID) must never change after release.
set (RVEQ_LV2_URI "https://brimvane.com/plugins/rv-eq")
set (RVEQ_FORMATS VST3 LV2 Standalone)

# Formats that need a vendor kit add themselves here when the kit is present.
include ("${CMAKE_CURRENT_LIST_DIR}/AaxFormat.cmake")

juce_add_plugin (RVEQ
    PRODUCT_NAME "RV-EQ"
    PLUGIN_NAME "RV-EQ"
    COMPANY_NAME "Brimvane"
    COMPANY_WEBSITE "https://brimvane.com"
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
