# The mp3 and module sub-commands decode with the audio library.
target_link_libraries(zep01-inspect PRIVATE zep_audio)
