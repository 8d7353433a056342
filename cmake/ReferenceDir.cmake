# The folder of the generator's reference data this configuration names (docs/generator.md):
# the cache variable ORBYTE_REFERENCE_DIR, else the environment variable of that name (a
# relative path is read from the repository). A value from the environment is copied into
# the cache, so that a configuration the build runs again without that environment finds it
# too, and is remembered as copied: a later, different value of the environment variable
# replaces it, while a value given with -D stays until another -D replaces it.
# Empty when neither names a folder.
set(ORBYTE_REFERENCE_DIR "" CACHE PATH "Reference data the generator checks api/ against")

function(orbyte_named_reference_dir result)
  set(_named "${ORBYTE_REFERENCE_DIR}")
  if(NOT "$ENV{ORBYTE_REFERENCE_DIR}" STREQUAL "")
    get_filename_component(_from_environment "$ENV{ORBYTE_REFERENCE_DIR}" ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
    if("${_named}" STREQUAL "" OR "${_named}" STREQUAL "${ORBYTE_REFERENCE_DIR_FROM_ENVIRONMENT}")
      set(_named "${_from_environment}")
      set_property(CACHE ORBYTE_REFERENCE_DIR PROPERTY VALUE "${_named}")
      set(ORBYTE_REFERENCE_DIR_FROM_ENVIRONMENT "${_named}" CACHE INTERNAL
          "The value of ORBYTE_REFERENCE_DIR copied from the environment")
    endif()
  endif()
  set(${result} "${_named}" PARENT_SCOPE)
endfunction()
