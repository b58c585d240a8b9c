// Writing a frame as a PNG file.
#pragma once
#include <cstdint>

namespace zep {

// Writes width x height ARGB pixels (rows top first) as an 8-bit RGB PNG. 0 or -1.
int WritePngFile(const char* path, uint32_t width, uint32_t height, const uint32_t* argb);

}  // namespace zep
