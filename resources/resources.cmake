# The archive provider reads zip files through minizip (over zlib).
pkg_check_modules(ZEP_MINIZIP REQUIRED IMPORTED_TARGET minizip)
target_link_libraries(zep_resources PUBLIC zep_files zep_report PkgConfig::ZEP_MINIZIP)
