# Code generated from the api/ description at build time: the C++ wrapper units and
# tables, and the C# shims of the stand-in assembly. Defines ORBYTE_GENERATED_DIR,
# ORBYTE_GENERATED_WRAPPERS (runtime units), ORBYTE_GENERATED_REGISTRATION (module
# unit), ORBYTE_GENERATED_SHIMS (C#) and the target orbyte_generate; and, from the
# test-only description api/testing/, ORBYTE_GENERATED_TESTING_DIR, ORBYTE_GENERATED_TESTING_UNITS
# (compiled into the test module only), ORBYTE_GENERATED_TESTING_SHIMS and orbyte_generate_testing.
set(ORBYTE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
list(GET ORBYTE_PYTHON_TAGS -1 _newest)
set(ORBYTE_GENERATOR_PYTHON ${ORBYTE_PYTHON_${_newest}_EXECUTABLE})

file(GLOB _api_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/api/*.api ${CMAKE_SOURCE_DIR}/api/*.txt)
file(GLOB _codegen_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/codegen/*.py)
# The generated file list follows the types declared, so any change of a description
# (a type added to an existing file included) configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_api_files})

# The reference data the generator checks the description against, never generates
# from (docs/generator.md): a folder holding the documented binding orders
# (binding-orders.json) and member signatures (member-signatures.json). The folder is
# the one ORBYTE_REFERENCE_DIR names, the CMake variable or else the environment variable
# (cmake/ReferenceDir.cmake), else shared/oracles in the repository's parent folder or above.
# Without it those checks are skipped and said so; CI (the environment variable CI
# true) or ORBYTE_REQUIRE_REFERENCE requires it.
include(${CMAKE_CURRENT_LIST_DIR}/ReferenceDir.cmake)
option(ORBYTE_REQUIRE_REFERENCE "Fail without the generator's reference data" OFF)
set(_require_reference ${ORBYTE_REQUIRE_REFERENCE})
if("$ENV{CI}" MATCHES "^([1]|[Tt][Rr][Uu][Ee]|[Yy][Ee][Ss]|[Oo][Nn])$")
  set(_require_reference ON)
endif()
orbyte_named_reference_dir(_reference)
if(NOT _reference)
  execute_process(COMMAND ${ORBYTE_GENERATOR_PYTHON} ${CMAKE_SOURCE_DIR}/codegen/generate.py
                          --api ${CMAKE_SOURCE_DIR}/api --out ${ORBYTE_GENERATED_DIR} --find-reference
                  OUTPUT_VARIABLE _reference OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
set(_reference_files binding-orders.json member-signatures.json)
set(_reference_missing "")
if(_reference)
  get_filename_component(_reference "${_reference}" ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  foreach(_file IN LISTS _reference_files)
    if(NOT EXISTS ${_reference}/${_file})
      list(APPEND _reference_missing ${_reference}/${_file})
    endif()
  endforeach()
else()
  set(_reference_missing ${_reference_files})
endif()
set(ORBYTE_REFERENCE_SKIPPED "")
if(_reference_missing AND _require_reference)
  string(REPLACE ";" ", " _shown "${_reference_missing}")
  message(FATAL_ERROR "The generator's reference data is required here and missing: ${_shown} "
                      "(set ORBYTE_REFERENCE_DIR to the folder holding binding-orders.json and member-signatures.json)")
elseif(NOT _reference OR NOT EXISTS ${_reference}/binding-orders.json)
  set(ORBYTE_REFERENCE_SKIPPED "binding orders, member signatures, upcall slots")
  set(_orders_option --no-orders)
  set(_orders_depends "")
  set(ORBYTE_REFERENCE_DIR_USED "")
else()
  if(_reference_missing)
    set(ORBYTE_REFERENCE_SKIPPED "member signatures, upcall slots")
  endif()
  set(_orders_option --reference ${_reference})
  set(_orders_depends "")
  foreach(_file IN LISTS _reference_files)
    if(EXISTS ${_reference}/${_file})
      list(APPEND _orders_depends ${_reference}/${_file})
    endif()
  endforeach()
  set(ORBYTE_REFERENCE_DIR_USED ${_reference})
endif()
if(_require_reference)
  list(APPEND _orders_option --require-reference)
endif()
# One line, shown by scripts/build.sh after configuring.
if(ORBYTE_REFERENCE_SKIPPED)
  set(_skipped_line "generator checks NOT run (no reference data; set ORBYTE_REFERENCE_DIR): ${ORBYTE_REFERENCE_SKIPPED}")
  message(STATUS "${_skipped_line}")
  file(WRITE ${CMAKE_BINARY_DIR}/generator-checks.txt "${_skipped_line}\n")
else()
  message(STATUS "Generator checks: binding orders, member signatures, upcall slots against ${_reference}")
  file(REMOVE ${CMAKE_BINARY_DIR}/generator-checks.txt)
endif()
set(ORBYTE_GENERATOR_ORDERS_OPTION ${_orders_option})

set(_generate ${ORBYTE_GENERATOR_PYTHON} ${CMAKE_SOURCE_DIR}/codegen/generate.py
    --api ${CMAKE_SOURCE_DIR}/api --out ${ORBYTE_GENERATED_DIR} ${_orders_option})

# The file list depends only on which types are declared; CMake reconfigures when api/ changes.
execute_process(COMMAND ${_generate} --list OUTPUT_VARIABLE _outputs RESULT_VARIABLE _rc
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "codegen/generate.py --list failed")
endif()
string(REPLACE "\n" ";" _outputs "${_outputs}")

set(ORBYTE_GENERATED_WRAPPERS "")
foreach(_file IN LISTS _outputs)
  if(_file MATCHES "/wrappers/.*\\.cpp$" OR _file MATCHES "/upcall_table\\.cpp$")
    list(APPEND ORBYTE_GENERATED_WRAPPERS ${_file})
  endif()
endforeach()
set(ORBYTE_GENERATED_REGISTRATION ${ORBYTE_GENERATED_DIR}/registration_table.cpp)
set(ORBYTE_GENERATED_SHIMS ${ORBYTE_GENERATED_DIR}/managed/Shims.g.cs)

set(_stamp ${ORBYTE_GENERATED_DIR}/generate.stamp)
add_custom_command(
  OUTPUT ${_stamp}
  BYPRODUCTS ${_outputs}
  COMMAND ${_generate}
  COMMAND ${CMAKE_COMMAND} -E touch ${_stamp}
  DEPENDS ${_api_files} ${_codegen_files} ${_orders_depends}
  COMMENT "Generating the wrapper units and shims from api/"
  VERBATIM)
add_custom_target(orbyte_generate DEPENDS ${_stamp})

# ------------------------------------------------------------- test-only types
# Types that exercise forms of the template no product type uses yet, through the
# real runtime: compiled into the test module, never into the product.
set(ORBYTE_GENERATED_TESTING_DIR ${CMAKE_BINARY_DIR}/generated_testing)
file(GLOB _testing_api_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/api/testing/*.api
     ${CMAKE_SOURCE_DIR}/api/testing/*.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_testing_api_files})
set(_generate_testing ${ORBYTE_GENERATOR_PYTHON} ${CMAKE_SOURCE_DIR}/codegen/generate.py --testing
    --api ${CMAKE_SOURCE_DIR}/api/testing --out ${ORBYTE_GENERATED_TESTING_DIR})
execute_process(COMMAND ${_generate_testing} --list OUTPUT_VARIABLE _testing_outputs RESULT_VARIABLE _rc
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "codegen/generate.py --testing --list failed")
endif()
string(REPLACE "\n" ";" _testing_outputs "${_testing_outputs}")
set(ORBYTE_GENERATED_TESTING_UNITS "")
foreach(_file IN LISTS _testing_outputs)
  if(_file MATCHES "\\.cpp$")
    list(APPEND ORBYTE_GENERATED_TESTING_UNITS ${_file})
  endif()
endforeach()
set(ORBYTE_GENERATED_TESTING_SHIMS ${ORBYTE_GENERATED_TESTING_DIR}/managed/TestingShims.g.cs)
set(_testing_stamp ${ORBYTE_GENERATED_TESTING_DIR}/generate.stamp)
add_custom_command(
  OUTPUT ${_testing_stamp}
  BYPRODUCTS ${_testing_outputs}
  COMMAND ${_generate_testing}
  COMMAND ${CMAKE_COMMAND} -E touch ${_testing_stamp}
  DEPENDS ${_testing_api_files} ${_codegen_files}
  COMMENT "Generating the test-only wrapper units and shims from api/testing/"
  VERBATIM)
add_custom_target(orbyte_generate_testing DEPENDS ${_testing_stamp})
