# Shared helpers for the folders' CMakeLists.

# Adds every immediate sub-folder of the current folder that has a CMakeLists.txt.
function(zep_add_child_dirs)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Includes every *.cmake fragment of the current folder (sorted), so that each
# subsystem can add to a shared target without editing a shared file.
macro(zep_include_fragments)
  file(GLOB _zep_fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _zep_fragments)
  foreach(_zep_fragment ${_zep_fragments})
    include(${_zep_fragment})
  endforeach()
endmacro()


# Keeps only the sources that exist, with a warning for each missing one, so that a
# test list naming a file still being written does not stop the whole configure step.
function(zep_existing_sources out)
  set(found)
  foreach(src ${ARGN})
    if(IS_ABSOLUTE ${src})
      set(path ${src})
    else()
      set(path ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(EXISTS ${path})
      list(APPEND found ${src})
    else()
      message(WARNING "zep01: source ${src} is missing; left out of the build")
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# zep_add_test(NAME name SOURCES ... LIBS ...): a GoogleTest binary under CTest.
function(zep_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT ZEP_TESTS)
    return()
  endif()
  find_package(GTest REQUIRED)
  zep_existing_sources(T_SOURCES ${T_SOURCES})
  if(NOT T_SOURCES)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${ZEP_SOURCE_DIR})
  # Tests run headless through env(1): a list-valued ENVIRONMENT property does not
  # survive test discovery, a launcher does.
  set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR
    "env;SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ZEP_SOURCE_DIR=${ZEP_SOURCE_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${T_NAME} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       DISCOVERY_TIMEOUT 60)
endfunction()

# zep_add_fuzzer(NAME name SOURCES ... LIBS ...): a libFuzzer target, built only with ZEP_FUZZ.
function(zep_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT ZEP_FUZZ)
    return()
  endif()
  zep_existing_sources(F_SOURCES ${F_SOURCES})
  if(NOT F_SOURCES)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_include_directories(${F_NAME} PRIVATE ${ZEP_SOURCE_DIR})
endfunction()

# zep_add_bench(NAME name SOURCES ... LIBS ...): a Google Benchmark binary in bin/.
function(zep_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT ZEP_BENCH OR ZEP_FUZZ)
    return()
  endif()
  find_package(benchmark REQUIRED)
  zep_existing_sources(B_SOURCES ${B_SOURCES})
  if(NOT B_SOURCES)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_include_directories(${B_NAME} PRIVATE ${ZEP_SOURCE_DIR})
endfunction()

# zep_folder_library(name [OBJECT]): one library of every *.cpp in the current folder,
# with the source root on its include path. Fragments (*.cmake) in the folder add
# link libraries: target_link_libraries(<name> PUBLIC ...).
macro(zep_folder_library name)
  file(GLOB _zep_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_zep_sources AND "${ARGN}" STREQUAL "OBJECT")
    add_library(${name} OBJECT ${_zep_sources})
  elseif(_zep_sources)
    add_library(${name} STATIC ${_zep_sources})
  else()
    add_library(${name} INTERFACE)
  endif()
  if(_zep_sources)
    target_include_directories(${name} PUBLIC ${ZEP_SOURCE_DIR})
  else()
    target_include_directories(${name} INTERFACE ${ZEP_SOURCE_DIR})
  endif()
  zep_include_fragments()
endmacro()
