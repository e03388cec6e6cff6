# Turns one manual page from scdoc's markup into troff (cmake -P, from ManPages.cmake):
#   -DSCDOC=program -DSOURCE=NAME.SECTION.scd -DPAGE=output
# scdoc reads standard input and writes standard output; a failed run leaves no page behind,
# so that the next build tries again.
execute_process(COMMAND "${SCDOC}" INPUT_FILE "${SOURCE}" OUTPUT_FILE "${PAGE}.new"
                ERROR_VARIABLE problem RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${PAGE}.new")
  message(FATAL_ERROR "scdoc failed on ${SOURCE}: ${problem}")
endif()
file(RENAME "${PAGE}.new" "${PAGE}")
