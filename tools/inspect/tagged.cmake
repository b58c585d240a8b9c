# tagged, texts, image, zip, read, list: the resources layer.
target_link_libraries(zep01-inspect PRIVATE zep_resources)
