# fuzz_paths: the file system's path functions and the wildcard matchers.
zep_add_fuzzer(NAME fuzz_paths SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_paths.cpp LIBS zep_resources zep_files)
