// Test helper: an image expanded into ARGB words, row by row, top row first.
#pragma once
#include <cstdint>
#include <vector>

#include "resources/image.h"
#include "resources/pixel_format.h"

namespace zep::test {

// Pixels of different formats become comparable as words with alpha in the top byte.
inline std::vector<uint32_t> Argb(const Image& image) {
    std::vector<uint32_t> out(static_cast<size_t>(image.width) * image.height);
    for (uint32_t y = 0; y < image.height; ++y) {
        // The address is asked for on each row, because the pitch may be larger than the width in
        // bytes.
        const uint8_t* row = image.PixelAddress(0, static_cast<int>(y));
        uint32_t* to = out.data() + static_cast<size_t>(y) * image.width;
        // With 8 bits per pixel each byte is an index; the colour lies in the palette, which has a
        // format of its own, so entries are unpacked one at a time.
        if (image.format.bitsPerPixel == 8) {
            for (uint32_t x = 0; x < image.width; ++x)
                UnpackPixels(image.palette->format, to + x,
                             reinterpret_cast<const uint8_t*>(&image.palette->entries[row[x]]), 1);
        } else {
            UnpackPixels(image.format, to, row, image.width);
        }
    }
    return out;
}

// Null pixels make the image allocate its own memory. The result is 0 on success.
inline int MakeImage(Image& image, const PixelFormat& format, uint32_t w, uint32_t h) {
    ImageDesc desc;
    desc.width = w;
    desc.height = h;
    desc.format = format;
    return image.CreateImage(desc, nullptr, nullptr);
}

}  // namespace zep::test
