# Runs the set-up guard probe and passes only when it failed the way the guard fails a program.
execute_process(COMMAND ${PROBE} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
if(NOT status EQUAL 1)
  message(FATAL_ERROR "the probe ended with ${status}, not 1:\n${all}")
endif()
if(NOT all MATCHES "set-up failure:[^\n]*\n.*the set-up fails on purpose" OR
   NOT all MATCHES "the global set-up of this test program failed; no test ran")
  message(FATAL_ERROR "the guard did not report the set-up failure:\n${all}")
endif()
if(all MATCHES "SKIPPED" OR all MATCHES "a test ran after a failed set-up")
  message(FATAL_ERROR "a test was skipped or ran after the failed set-up:\n${all}")
endif()
