# fuzz_module: tracker modules through libopenmpt (slow: each load builds a whole player).
zep_add_fuzzer(NAME fuzz_module SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_module.cpp LIBS zep_audio)
