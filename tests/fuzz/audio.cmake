zep_add_fuzzer(NAME fuzz_audio SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_audio.cpp LIBS zep_audio)
