# cmake -DREPORTS=<folder> -DACTION=clear|check -P SanitizerReports.cmake
# clear: an empty report folder before the tests; check: fail, showing them, when
# any process of the tests left a sanitizer report.
if(ACTION STREQUAL "clear")
  file(REMOVE_RECURSE ${REPORTS})
  file(MAKE_DIRECTORY ${REPORTS})
  return()
endif()
file(GLOB _reports ${REPORTS}/*)
if(NOT _reports)
  message(STATUS "No sanitizer reports in ${REPORTS}")
  return()
endif()
list(LENGTH _reports _count)
foreach(_report IN LISTS _reports)
  file(READ ${_report} _text)
  message("---- ${_report}\n${_text}")
endforeach()
message(FATAL_ERROR "${_count} sanitizer report(s) in ${REPORTS}")
