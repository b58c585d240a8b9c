zep_add_fuzzer(NAME fuzz_tga SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_tga.cpp LIBS zep_resources)
