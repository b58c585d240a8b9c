# shaders: the shader script parser and the records it makes.
target_link_libraries(zep01-inspect PRIVATE zep_render zep_resources)
