zep_add_fuzzer(NAME fuzz_tagged SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_tagged.cpp LIBS zep_resources)
