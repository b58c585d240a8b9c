# The music layer plays through the audio library.
target_link_libraries(zep_demosys PUBLIC zep_audio)
