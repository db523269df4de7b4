# Configures the project with an AAX kit path on a platform without AAX and
# checks that the configuration succeeds without an AAX target.
file (REMOVE_RECURSE "${BINARY_DIR}")
file (MAKE_DIRECTORY "${BINARY_DIR}/fake-aax-sdk/Interfaces/ACF")

# Configuring probes the compiler cache, which would write into the user's cache folder: a
# home of its own, and no cache at all.
file (MAKE_DIRECTORY "${BINARY_DIR}/home")
set (ENV{HOME} "${BINARY_DIR}/home")
unset (ENV{CCACHE_DIR})

execute_process (
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BINARY_DIR}/build"
            -DRVEQ_BUILD_TESTS=OFF -DRVEQ_BUILD_BENCHMARKS=OFF -DRVEQ_USE_CCACHE=OFF
            "-DRVEQ_AAX_SDK_PATH=${BINARY_DIR}/fake-aax-sdk"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)

if (NOT result EQUAL 0)
    message (FATAL_ERROR "Configuring with an AAX kit path failed:\n${output}")
endif()

execute_process (
    COMMAND "${CMAKE_COMMAND}" --build "${BINARY_DIR}/build" --target help
    OUTPUT_VARIABLE targets)

if (targets MATCHES "RVEQ_AAX")
    message (FATAL_ERROR "An AAX target was added off Windows")
endif()

if (NOT targets MATCHES "RVEQ_VST3")
    message (FATAL_ERROR "The check did not see the plug-in's targets:\n${targets}")
endif()

file (REMOVE_RECURSE "${BINARY_DIR}")
