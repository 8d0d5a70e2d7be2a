# Unity batches: several sources of a target compiled as one translation
# unit, which shares the work of their common headers and templates.
# Included by the top-level CMakeLists.txt, and by the build check of
# tests/support/runner/unity_check.sh.
set(ZLKVG_UNITY_SCRIPTS ${CMAKE_CURRENT_LIST_DIR})

# zlkvg_unity_batches(<target> [--open] [--in-order]): with
# ZLKVG_UNITY_BUILD, the target's sources are compiled in batches of up to
# ZLKVG_UNITY_BATCH, dealt so that no source of a batch spells a name that
# another source of it owns (scripts/unity-batches.sh; --open for test
# code, whose sources share their using-directives; --in-order for a test
# program, whose batches are runs of neighbouring sources, so that its
# cases keep the order of its sources and the same cases share a shard
# process as without batches).  A source alone in its batch is compiled as
# it stands.  Sources added later are dealt when CMake runs again (the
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
  # Each batch of two or more is a source of its own in the build folder
  # that includes the batch's sources, written only when it changes; the
  # sources it includes stay in the target, not compiled themselves.  The
  # target's sources are then the batches and the sources alone, in the
  # order of their first source, so that the objects, linked in that
  # order, keep the order of the sources.
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  set(compiled)
  set(included)
  set(written)
  foreach(batch IN LISTS batches)
    list(LENGTH batch_${batch} size)
    if(size EQUAL 1)
      list(APPEND compiled ${batch_${batch}})
    else()
      set(text "// Written by the build: a unity batch of ${target}.\n")
      foreach(file IN LISTS batch_${batch})
        string(APPEND text "#include \"${file}\"\n")
      endforeach()
      set(unit ${folder}/batch_${batch}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "${text}" @ONLY)
      list(APPEND compiled ${unit})
      list(APPEND included ${batch_${batch}})
      list(APPEND written ${unit})
    endif()
  endforeach()
  # Batches of an earlier run that are no longer dealt.
  file(GLOB stale ${folder}/batch_*.cpp)
  foreach(unit IN LISTS stale)
    if(NOT unit IN_LIST written)
      file(REMOVE ${unit})
    endif()
  endforeach()
  set(others)
  foreach(source IN LISTS sources)
    get_filename_component(file ${source} ABSOLUTE BASE_DIR ${source_dir})
    if(NOT file IN_LIST files)
      list(APPEND others ${source})
    endif()
  endforeach()
  set_source_files_properties(${included} PROPERTIES HEADER_FILE_ONLY ON)
  set_property(TARGET ${target} PROPERTY SOURCES ${others} ${compiled} ${included})
  # A class of an anonymous namespace as a base or member is as sound in a
  # batch as in the source alone; GCC warns only when it is in an included
  # file.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
