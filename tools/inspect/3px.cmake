# 3px: the scene reader.
target_link_libraries(zep01-inspect PRIVATE zep_scene zep_render zep_resources zep_report)
