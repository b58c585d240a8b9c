// PNG output of read-back pictures (screenshots, captured frames).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gfx/device.h"

namespace zep::gfx {

// Encodes the picture (rows top-first) as an 8-bit RGB PNG, or RGBA with withAlpha.
// 0 on success, -1 on failure (an empty or inconsistent picture, or an encoder error).
int EncodePng(const ReadbackImage& image, std::vector<uint8_t>* out, bool withAlpha = false);

// Writes EncodePng's result to `path`. 0 or -1.
int WritePng(const char* path, const ReadbackImage& image, bool withAlpha = false);

}  // namespace zep::gfx
