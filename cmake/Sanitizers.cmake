# Instrumented builds, each in its own build tree (see scripts/test-sanitizers,
# scripts/test-threads and scripts/fuzz-state). The flags reach every compile and
# link, the framework's modules and the plug-in bundles included, because a
# sanitizer only sees what was built with it.
#
#   RVEQ_SANITIZE=address   AddressSanitizer with its leak checker, and UndefinedBehaviorSanitizer
#   RVEQ_SANITIZE=thread    ThreadSanitizer
#   RVEQ_SANITIZE=fuzzer    as address, with libFuzzer's coverage (clang only): the test suite
#                           runs in such a tree too, and the fuzzer is built beside it
# Checks made recoverable, and so suppressible (tests/sanitizers/undefined.supp, which
# says why each report is not ours), in framework sources only; called for each target
# that compiles the framework's modules:
# - the FLAC reader shifts negative samples left;
# - clang checks the function type of every call through a pointer, and the LV2
#   libraries (C code that the framework compiles as C++) and the framework's LV2 host
#   call through pointers of another, compatible type.
function (rveq_sanitizer_exceptions target)
    if (RVEQ_SANITIZE STREQUAL "address" OR RVEQ_SANITIZE STREQUAL "fuzzer")
        set_source_files_properties ("${JUCE_MODULES_DIR}/juce_audio_formats/juce_audio_formats.cpp"
            TARGET_DIRECTORY ${target}
            PROPERTIES COMPILE_OPTIONS -fsanitize-recover=shift-base)

        if (CMAKE_CXX_COMPILER_ID MATCHES "Clang")
            set_source_files_properties ("${JUCE_MODULES_DIR}/juce_audio_processors/juce_audio_processors_lv2_libs.cpp"
                                         "${JUCE_MODULES_DIR}/juce_audio_processors/juce_audio_processors.cpp"
                TARGET_DIRECTORY ${target}
                PROPERTIES COMPILE_OPTIONS -fsanitize-recover=function)
        endif()
    endif()
endfunction()

set (RVEQ_SANITIZE "" CACHE STRING "Instrument the build: address, thread or fuzzer (empty for none)")
set_property (CACHE RVEQ_SANITIZE PROPERTY STRINGS "" address thread fuzzer)

if (RVEQ_SANITIZE STREQUAL "")
    return()
endif()

if (MSVC)
    message (FATAL_ERROR "RVEQ_SANITIZE is for GCC and clang builds")
endif()

# Every report is a failure: nothing recovers and carries on.
set (rveq_sanitizer_flags -fno-omit-frame-pointer -fno-sanitize-recover=all -g1)

if (RVEQ_SANITIZE STREQUAL "address" OR RVEQ_SANITIZE STREQUAL "fuzzer")
    # float-cast-overflow is not part of "undefined" in GCC: a NaN or huge value
    # cast to an integer is exactly what a damaged state or a host could bring.
    list (APPEND rveq_sanitizer_flags -fsanitize=address,undefined,float-cast-overflow)
elseif (RVEQ_SANITIZE STREQUAL "thread")
    list (APPEND rveq_sanitizer_flags -fsanitize=thread)
else()
    message (FATAL_ERROR "Unknown RVEQ_SANITIZE value '${RVEQ_SANITIZE}': use address, thread or fuzzer")
endif()

add_compile_options (${rveq_sanitizer_flags})
add_link_options (${rveq_sanitizer_flags})

if (RVEQ_SANITIZE STREQUAL "fuzzer")
    if (NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message (FATAL_ERROR "libFuzzer needs clang: configure with CC=clang-14 CXX=clang++-14")
    endif()

    # Coverage for the fuzzer everywhere; only the fuzz targets link its main.
    add_compile_options (-fsanitize=fuzzer-no-link)
endif()

# Tests read this to know that the sanitizer owns the allocator.
add_compile_definitions (RVEQ_SANITIZER_BUILD=1)
