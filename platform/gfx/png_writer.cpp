// PNG output through libpng, into memory or a file.
#include "platform/gfx/png_writer.h"

#include <png.h>

#include <cstdio>

namespace zep::gfx {
namespace {

void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void Flush(png_structp) {}

}  // namespace

int EncodePng(const ReadbackImage& image, std::vector<uint8_t>* out, bool withAlpha) {
    if (!out || image.width == 0 || image.height == 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height || image.width > 0x7FFFFFFF ||
        image.height > 0x7FFFFFFF)
        return -1;
    const int channels = withAlpha ? 4 : 3;
    std::vector<uint8_t> row(static_cast<size_t>(image.width) * channels);
    std::vector<uint8_t> result;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return -1;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return -1;
    }
    // libpng reports errors by longjmp; nothing with a destructor is created below it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return -1;
    }
    png_set_write_fn(png, &result, WriteToVector, Flush);
    png_set_IHDR(png, info, image.width, image.height, 8, withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint32_t* src = image.pixels.data() + static_cast<size_t>(y) * image.width;
        uint8_t* dst = row.data();
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint32_t p = src[x];
            *dst++ = static_cast<uint8_t>(p >> 16);
            *dst++ = static_cast<uint8_t>(p >> 8);
            *dst++ = static_cast<uint8_t>(p);
            if (withAlpha) *dst++ = static_cast<uint8_t>(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    out->swap(result);
    return 0;
}

int WritePng(const char* path, const ReadbackImage& image, bool withAlpha) {
    if (!path) return -1;
    std::vector<uint8_t> bytes;
    if (EncodePng(image, &bytes, withAlpha) != 0) return -1;
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return -1;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    return ok ? 0 : -1;
}

}  // namespace zep::gfx
