# Runs a GoogleTest binary (through the emulator, for a cross build) and
# passes only when it exits 0, prints no "[  FAILED  ]" line and its
# "[  PASSED  ]" line counts at least one test: an emulator that cannot start
# the program may exit 0 with no output at all.
#   cmake -DEMULATOR=wine -DPROGRAM=quillory_tests.exe -P checked_gtest.cmake
execute_process(COMMAND ${EMULATOR} ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the tests exited with ${status}")
endif()
if(out MATCHES "\\[  FAILED  \\]")
  message(FATAL_ERROR "a test failed")
endif()
if(NOT out MATCHES "\\[  PASSED  \\] [1-9][0-9]* tests?\\.")
  message(FATAL_ERROR "no test ran")
endif()
