# Runs a built tool and checks both what it prints and how it exits; a test property's
# PASS_REGULAR_EXPRESSION alone would let a tool that prints the text and then fails (a
# sanitizer's report, a crash on the way out) pass.
#
#   cmake -DEXPECT_EXIT=0 -DPASS=regex [-DFAIL=regex] [-DSCRATCH=dir] -P RunTool.cmake -- tool args...
#
# SCRATCH names a folder the tool writes into: emptied before the run and removed after it
# passes, so that no run leaves files in the build tree.
cmake_minimum_required (VERSION 3.22)

set (command)
set (seenSeparator FALSE)
math (EXPR last "${CMAKE_ARGC} - 1")
foreach (i RANGE ${last})
    if (seenSeparator)
        list (APPEND command "${CMAKE_ARGV${i}}")
    elseif ("${CMAKE_ARGV${i}}" STREQUAL "--")
        set (seenSeparator TRUE)
    endif ()
endforeach ()

if (NOT command)
    message (FATAL_ERROR "RunTool.cmake: no command after --")
endif ()

if (DEFINED SCRATCH)
    file (REMOVE_RECURSE "${SCRATCH}")
endif ()

execute_process (COMMAND ${command} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
message ("${output}")

if (NOT "${result}" STREQUAL "${EXPECT_EXIT}")
    message (FATAL_ERROR "exited with ${result}, expected ${EXPECT_EXIT}")
endif ()

if (DEFINED PASS AND NOT output MATCHES "${PASS}")
    message (FATAL_ERROR "the output does not match: ${PASS}")
endif ()

if (DEFINED FAIL AND output MATCHES "${FAIL}")
    message (FATAL_ERROR "the output matches what it must not: ${FAIL}")
endif ()

if (DEFINED SCRATCH)
    file (REMOVE_RECURSE "${SCRATCH}")
endif ()
