// Storage facts about device formats: bytes per pixel and mip chain length.
#pragma once
#include <cstdint>

#include "platform/gfx/device.h"

namespace zep::gfx {

// Bytes of one stored pixel; 0 for formats the devices do not store (palettes,
// compressed and video formats).
uint32_t BytesPerPixel(Format format);

bool IsDepthFormat(Format format);

// Levels of a full mip chain down to 1x1 (1 for a 1x1 surface, 0 for an empty one).
uint32_t FullMipLevels(uint32_t width, uint32_t height);

// Size of level `level` of a side of `size` pixels (never below 1).
inline uint32_t LevelSize(uint32_t size, uint32_t level) {
    uint32_t s = level < 32 ? size >> level : 0;
    return s ? s : 1;
}

}  // namespace zep::gfx
