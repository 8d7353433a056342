# The machine's dotnet and the newest shared framework it carries. Defines
# ORBYTE_DOTNET, ORBYTE_FRAMEWORK_DIR, ORBYTE_RUNTIME_VERSION ("<M>.<m>.<p>") and
# ORBYTE_RUNTIME_FOLDER_NAME ("netcore<M>.<m>").
find_program(ORBYTE_DOTNET dotnet REQUIRED)
execute_process(COMMAND ${ORBYTE_DOTNET} --list-runtimes
  OUTPUT_VARIABLE _runtimes OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE "\n" ";" _runtimes "${_runtimes}")
set(_best "")
foreach(_line IN LISTS _runtimes)
  if(_line MATCHES "^Microsoft\\.NETCore\\.App ([0-9]+)\\.([0-9]+)\\.([0-9]+) \\[(.*)\\]$")
    set(_v ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3})
    if(NOT _best OR _v VERSION_GREATER _best)
      set(_best ${_v})
      set(ORBYTE_FRAMEWORK_DIR ${CMAKE_MATCH_4}/${_v})
      set(ORBYTE_RUNTIME_FOLDER_NAME netcore${CMAKE_MATCH_1}.${CMAKE_MATCH_2})
    endif()
  endif()
endforeach()
if(NOT _best)
  message(FATAL_ERROR "No Microsoft.NETCore.App runtime found by '${ORBYTE_DOTNET} --list-runtimes'")
endif()
set(ORBYTE_RUNTIME_VERSION ${_best})
message(STATUS ".NET runtime ${_best}: ${ORBYTE_FRAMEWORK_DIR}")
