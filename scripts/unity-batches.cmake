# Unity batches: several sources of a target compiled as one translation
# unit, which shares the work of their common headers and templates.
# Included by the top-level CMakeLists.txt, and by the build check of
# tests/support/runner/unity_check.sh.
set(ZLKVG_UNITY_SCRIPTS ${CMAKE_CURRENT_LIST_DIR})

# zlkvg_unity_batches(<target> [--open]): with ZLKVG_UNITY_BUILD, the
# target's sources are compiled in batches of up to ZLKVG_UNITY_BATCH,
# dealt so that no two sources of a batch declare the same name at file
# scope (scripts/unity-batches.sh; --open for test code, whose sources
# share their using-directives).  A source alone in its batch is compiled
# as it stands.  Sources added later are dealt when CMake runs again (the
# source lists are globs that CMake checks on every build); a batch that
# does not compile as one is compiled source by source
# (scripts/unity-compile.sh).
function(zlkvg_unity_batches target)
  if(NOT ZLKVG_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(files)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.cpp$")
      get_filename_component(file ${source} ABSOLUTE BASE_DIR ${source_dir})
      if(EXISTS ${file})
        list(APPEND files ${file})
      endif()
    endif()
  endforeach()
  if(NOT files)
    return()
  endif()
  execute_process(
    COMMAND bash ${ZLKVG_UNITY_SCRIPTS}/unity-batches.sh ${ARGN} ${ZLKVG_UNITY_BATCH} ${files}
    OUTPUT_VARIABLE dealt RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(WARNING "The sources of ${target} could not be dealt to unity batches; they are compiled one by one")
    return()
  endif()
  string(REPLACE "\n" ";" dealt "${dealt}")
  set(batches)
  foreach(line IN LISTS dealt)
    if(line MATCHES "^([0-9]+) (.+)$")
      list(APPEND batch_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
      list(APPEND batches ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES batches)
  foreach(batch IN LISTS batches)
    list(LENGTH batch_${batch} size)
    if(size EQUAL 1)
      set_source_files_properties(${batch_${batch}} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    else()
      set_source_files_properties(${batch_${batch}} PROPERTIES UNITY_GROUP ${batch})
    endif()
  endforeach()
  # A class of an anonymous namespace as a base or member is as sound in a
  # batch as in the source alone; GCC warns only when it is in an included
  # file.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
