# Fails when a file includes a header from a folder later in the layer order: math,
# platform, resources, demosys, render, scene, effects, shell. Tools may use every layer
# but shell; tests may use everything. Run with -DZEP_SOURCE_DIR=<tree to check>.
set(layers math platform resources demosys render scene effects shell)

# The folders `folder` may include from.
function(allowed_folders folder out)
  if(folder STREQUAL "tools")
    set(allowed ${layers} tools)
    list(REMOVE_ITEM allowed shell)
  else()
    list(FIND layers ${folder} rank)
    list(SUBLIST layers 0 ${rank} allowed)
    list(APPEND allowed ${folder})
  endif()
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()

set(checked ${layers} tools)
set(include_line "^[ \t]*#[ \t]*include[ \t]*[<\"]([A-Za-z0-9_]+)/([^>\"]*)[>\"]")
set(offenders)
foreach(folder ${checked})
  allowed_folders(${folder} allowed)
  file(GLOB_RECURSE sources RELATIVE ${ZEP_SOURCE_DIR}
       ${ZEP_SOURCE_DIR}/${folder}/*.h ${ZEP_SOURCE_DIR}/${folder}/*.hpp
       ${ZEP_SOURCE_DIR}/${folder}/*.cpp ${ZEP_SOURCE_DIR}/${folder}/*.c)
  foreach(source ${sources})
    file(STRINGS ${ZEP_SOURCE_DIR}/${source} hits REGEX "${include_line}")
    foreach(hit ${hits})
      string(REGEX MATCH "${include_line}" _ "${hit}")
      set(target ${CMAKE_MATCH_1})
      # Only the layer folders are judged; <SDL2/SDL.h> and the like are not ours.
      list(FIND checked ${target} known)
      list(FIND allowed ${target} ok)
      if(known GREATER_EQUAL 0 AND ok LESS 0)
        list(APPEND offenders "${source}: ${target}/${CMAKE_MATCH_2}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(offenders)
  foreach(offender ${offenders})
    message(NOTICE "upward include: ${offender}")
  endforeach()
  list(LENGTH offenders count)
  list(JOIN layers ", " order)
  message(FATAL_ERROR "${count} include(s) run up the layers (${order}; tools: all but shell)")
endif()
message(STATUS "Every include follows the layer order")
