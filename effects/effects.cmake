# Effects compute with the math library, draw through the scene code (cameras, splines,
# fonts), the render queue and the texture manager, and read the text table.
target_link_libraries(zep_effects PUBLIC zep_math zep_scene zep_render zep_demosys zep_resources zep_report)
