# The mixer decodes with libopenmpt and mpg123 and plays through SDL audio.
pkg_check_modules(ZEP_AUDIO_DEPS REQUIRED IMPORTED_TARGET libopenmpt libmpg123 sdl2)
target_link_libraries(zep_audio PUBLIC PkgConfig::ZEP_AUDIO_DEPS Threads::Threads)
