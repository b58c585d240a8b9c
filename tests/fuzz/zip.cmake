zep_add_fuzzer(NAME fuzz_zip SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_zip.cpp LIBS zep_resources)
