// libFuzzer target: the BMP reader over arbitrary bytes, then a conversion of what it made.
#include <cstddef>
#include <cstdint>

#include "resources/image.h"
#include "resources/pixel_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zep::Image image;
    if (image.DecodeBmp(data, size) == 0 && image.width > 0 && image.height > 0 &&
        uint64_t{image.width} * image.height <= 1 << 16) {
        zep::Image converted;
        zep::ImageDesc desc{image.width, image.height, 0, zep::FormatA8R8G8B8};
        if (converted.CreateImage(desc, nullptr, nullptr) == 0) zep::ConvertImage(converted, image);
    }
    return 0;
}
