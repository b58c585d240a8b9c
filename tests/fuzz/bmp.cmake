zep_add_fuzzer(NAME fuzz_bmp SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_bmp.cpp LIBS zep_resources)
