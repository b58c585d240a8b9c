# fuzz_effect_commands: every effect's commands, loads, starts and frames, from fresh state.
zep_add_fuzzer(NAME fuzz_effect_commands
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_effect_commands.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_world.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/fresh_effects.cpp
  LIBS zep_fuzz_support zep_effects zep_scene zep_render zep_gfx zep_demosys zep_resources zep_report zep_clock)
