# The demo core reports through platform/report and reads platform/clock.
target_link_libraries(zep_demosys PUBLIC zep_report zep_clock)
