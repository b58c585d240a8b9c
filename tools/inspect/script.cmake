# script: the parser against every registered effect, so the effect objects are linked,
# with what those objects draw and read through.
target_link_libraries(zep01-inspect PRIVATE zep_demosys zep_effects zep_scene zep_render zep_resources)
