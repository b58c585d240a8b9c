# Scenes move and project with the math library, read files, queue geometry in the
# shader manager and draw through the device.
target_link_libraries(zep_scene PUBLIC zep_math zep_render zep_resources zep_demosys zep_report)
