// Moving pixels between layouts and sizes: ARGB expansion, conversion, resampling, mipmaps.
#pragma once
#include <cstddef>
#include <cstdint>

#include "resources/image.h"

namespace zep {

// Pixel values: 16- and 32-bit words are little-endian; a 24-bit value is first byte
// * 65536 + second * 256 + third. Only 16, 24 and 32 bits are handled.
void UnpackPixels(const PixelFormat& format, uint32_t* argb, const uint8_t* in, size_t count);
void PackPixels(const PixelFormat& format, uint8_t* out, const uint32_t* argb, size_t count);

// Same size required. 0 or -1.
int ConvertImage(Image& destination, const Image& source);
// Area-weighted box filter (2:1 into 16 bits by a 2x2 sum). 0 or -1.
int ResizeImage(Image& destination, const Image& source);
// Fills `count` caller-made levels of one common format: level 0 dithered into 16 bits
// (or converted), each further level a 2x2 average of the one before. 0 or -1.
int GenerateMips(const Image& source, Image* const* levels, int count);

}  // namespace zep
