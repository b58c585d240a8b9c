// libFuzzer target: the TGA reader over arbitrary bytes, then a conversion of what it made.
#include <cstddef>
#include <cstdint>

#include "resources/image.h"
#include "resources/pixel_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zep::Image image;
    if (image.DecodeTga(data, size, size % 2 == 0) == 0 && image.width > 0 && image.height > 0 &&
        image.width * image.height <= 1 << 16) {
        zep::Image converted;
        zep::ImageDesc desc{image.width, image.height, 0, zep::FormatR5G6B5};
        if (converted.CreateImage(desc, nullptr, nullptr) == 0) zep::ConvertImage(converted, image);
    }
    return 0;
}
