target_link_libraries(zep_clock PUBLIC Threads::Threads)
