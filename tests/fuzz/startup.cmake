# fuzz_startup: start-up, frames and shutdown of the program over a data tree in memory.
zep_add_fuzzer(NAME fuzz_startup
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_startup.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_world.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/fresh_effects.cpp
  LIBS zep_fuzz_support zep_shell zep_effects zep_scene)
