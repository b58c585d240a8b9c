# fuzz_script: the script parser on arbitrary bytes.
zep_add_fuzzer(NAME fuzz_script SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_script.cpp LIBS zep_fuzz_support zep_demosys)
