# fuzz_effect_commands: script command texts handed to the effects' Command.
zep_add_fuzzer(NAME fuzz_effect_commands
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_effect_commands.cpp
  LIBS zep_effects zep_scene zep_render zep_gfx zep_demosys zep_resources zep_report zep_clock)
