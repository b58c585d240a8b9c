# Shader scripts: tagged text read into shader records.
zep_add_fuzzer(NAME fuzz_shader
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_shader.cpp
  LIBS zep_fuzz_support zep_render)
