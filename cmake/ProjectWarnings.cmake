# Our own code compiles with JUCE's recommended warnings, as errors. The JUCE
# module sources are compiled inside the same targets, so the flags are set
# per source file rather than per target.
get_target_property (RVEQ_WARNING_FLAGS juce_recommended_warning_flags INTERFACE_COMPILE_OPTIONS)
if (MSVC)
    list (APPEND RVEQ_WARNING_FLAGS /WX)
else()
    list (APPEND RVEQ_WARNING_FLAGS -Werror)
endif()

function (rveq_enable_warnings)
    set_property (SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS ${RVEQ_WARNING_FLAGS})
endfunction()

# For targets that hold only our own sources.
function (rveq_enable_target_warnings target)
    target_compile_options (${target} PRIVATE ${RVEQ_WARNING_FLAGS})
endfunction()
