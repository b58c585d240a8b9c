# fuzz_mp3: MP3 streams through mpg123.
zep_add_fuzzer(NAME fuzz_mp3 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_mp3.cpp LIBS zep_audio)
