# ORBYTE_SANITIZE="address,undefined": every native target of the build (the host and
# interop runtime, the extension and test-hooks modules, the stand-in wrapper library
# and companion modules, the native tests) is compiled and linked with these sanitizers.
# The interpreters are not sanitized, so the sanitizer runtimes have to be loaded into
# them first: sanitize.env in the build folder holds that environment for
# scripts/run-python.sh, ORBYTE_SANITIZE_ENV the same for the native tests.
# ORBYTE_SANITIZE_PYTHON_ENV, for the Python suites, also writes every report to a
# file in ORBYTE_SANITIZE_REPORTS, so that a report in a child interpreter whose
# failure a test expects still fails the run (the test sanitizer-reports, run
# after the suites).
set(ORBYTE_SANITIZE "" CACHE STRING "Sanitizers for all native code, for example address,undefined")

set(ORBYTE_SANITIZE_ENV "")
set(ORBYTE_SANITIZE_PYTHON_ENV "")
set(ORBYTE_SANITIZE_REPORTS ${CMAKE_BINARY_DIR}/sanitizer-reports)
file(REMOVE ${CMAKE_BINARY_DIR}/sanitize.env)
if(NOT ORBYTE_SANITIZE)
  return()
endif()

string(REPLACE ";" "," _sanitizers "${ORBYTE_SANITIZE}")
string(REPLACE "," ";" _sanitizer_list "${_sanitizers}")
# A report ends the process, so that no test passes over one.
add_compile_options(-fsanitize=${_sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=${_sanitizers})

# The runtime libraries the compiler links the sanitized code against, preloaded into
# the interpreter (AddressSanitizer must come first in the process's library list).
set(_preload "")
foreach(_sanitizer IN LISTS _sanitizer_list)
  if(_sanitizer STREQUAL "address")
    set(_library libasan.so)
  elseif(_sanitizer STREQUAL "undefined")
    set(_library libubsan.so)
  else()
    message(FATAL_ERROR "ORBYTE_SANITIZE: '${_sanitizer}' is not supported (address, undefined)")
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_library}
    OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${_path}" OR NOT EXISTS "${_path}")
    message(FATAL_ERROR "ORBYTE_SANITIZE: ${CMAKE_CXX_COMPILER} does not carry ${_library}")
  endif()
  get_filename_component(_path ${_path} REALPATH)
  list(APPEND _preload ${_path})
endforeach()
string(REPLACE ";" ":" _preload "${_preload}")

# ASAN_OPTIONS:
#   detect_leaks=0: the interpreter and the runtime keep memory until exit by design.
#   allocator_may_return_null=1: a refused allocation is the interpreter's MemoryError
#     (the suite asks for one), not a report.
#   allow_user_segv_handler=1 (the default, stated because CoreCLR depends on it):
#     CoreCLR installs its fault handlers (SIGSEGV...) over AddressSanitizer's, turns faults
#     in managed code into managed exceptions and passes the others on, which
#     AddressSanitizer then reports.
#   abort_on_error=1: a report ends the process with SIGABRT, unlike any exit status
#     the code under test gives.
# UBSAN_OPTIONS: stop at the first report, with its stack.
# PYTHONMALLOC=malloc: the interpreter's small-object allocator would hide freed objects.
set(_asan_options detect_leaks=0:allocator_may_return_null=1:allow_user_segv_handler=1:abort_on_error=1)
set(_ubsan_options halt_on_error=1:print_stacktrace=1)
set(ORBYTE_SANITIZE_ENV
  "LD_PRELOAD=${_preload}"
  "ASAN_OPTIONS=${_asan_options}"
  "UBSAN_OPTIONS=${_ubsan_options}"
  "PYTHONMALLOC=malloc")
set(ORBYTE_SANITIZE_PYTHON_ENV
  "LD_PRELOAD=${_preload}"
  "ASAN_OPTIONS=${_asan_options}:log_path=${ORBYTE_SANITIZE_REPORTS}/asan"
  "UBSAN_OPTIONS=${_ubsan_options}:log_path=${ORBYTE_SANITIZE_REPORTS}/ubsan"
  "PYTHONMALLOC=malloc")
set(_env_text "")
foreach(_setting IN LISTS ORBYTE_SANITIZE_ENV)
  string(APPEND _env_text "${_setting}\n")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/sanitize.env "${_env_text}")
message(STATUS "Sanitizers: ${_sanitizers} (preloaded into the interpreters: ${_preload})")
