# The rendering core turns geometry with the math library, draws through the graphics
# device and reads files, images and tagged text through the resources layer.
target_link_libraries(zep_render PUBLIC zep_math zep_gfx zep_resources zep_report)
