# The device's matrix and vector types are the math library's.
target_link_libraries(zep_gfx PUBLIC zep_math)
