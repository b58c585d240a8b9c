# fuzz_command_line: the program's command-line parser.
zep_add_fuzzer(NAME fuzz_command_line SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_command_line.cpp LIBS zep_shell)
