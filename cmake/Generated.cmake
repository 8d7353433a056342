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

# The documented binding orders every derived order is checked against: this variable,
# else the environment variable ORBYTE_BINDING_ORDERS, else shared/oracles/binding-orders.json
# in the repository's parent folder or above. A clean clone without it skips the check.
set(ORBYTE_BINDING_ORDERS "" CACHE FILEPATH "Documented binding orders checked by the generator")
set(_orders ${ORBYTE_BINDING_ORDERS})
if(NOT _orders)
  execute_process(COMMAND ${ORBYTE_GENERATOR_PYTHON} ${CMAKE_SOURCE_DIR}/codegen/generate.py
                          --api ${CMAKE_SOURCE_DIR}/api --out ${ORBYTE_GENERATED_DIR} --find-orders
                  OUTPUT_VARIABLE _orders OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(_orders)
  message(STATUS "Binding orders checked against ${_orders}")
  set(_orders_option --orders ${_orders})
  set(_orders_depends ${_orders})
  # the documented member signatures beside them are checked too (codegen/signature_check.py)
  get_filename_component(_oracles ${_orders} DIRECTORY)
  if(EXISTS ${_oracles}/member-signatures.json)
    message(STATUS "Member signatures checked against ${_oracles}/member-signatures.json")
    list(APPEND _orders_depends ${_oracles}/member-signatures.json)
  endif()
else()
  message(STATUS "Binding orders: no documented orders found, check skipped")
  set(_orders_option --no-orders)
  set(_orders_depends "")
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
