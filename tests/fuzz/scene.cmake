# fuzz_scene: the .3PX reader on arbitrary bytes.
zep_add_fuzzer(NAME fuzz_scene
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_scene.cpp ${ZEP_SOURCE_DIR}/scene/scene.cpp
          ${ZEP_SOURCE_DIR}/scene/scene_reader.cpp ${ZEP_SOURCE_DIR}/scene/tracks.cpp
  LIBS zep_fuzz_support zep_math zep_report)
