# fuzz_text_table: the text table, read through the file system from a tree in memory.
zep_add_fuzzer(NAME fuzz_text_table SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_text_table.cpp
  LIBS zep_fuzz_support zep_resources)
