// Tests of PNG output: what is written decodes to the same pixels.
#include "platform/gfx/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>

namespace zep::gfx {
namespace {

// Decodes a PNG into 8-bit RGBA through libpng's simplified reader.
bool Decode(const std::vector<uint8_t>& bytes, png_image* info, std::vector<uint8_t>* rgba) {
    *info = {};
    // libpng checks the version before it does anything else, so it is set first, on a cleared
    // structure.
    info->version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(info, bytes.data(), bytes.size())) return false;
    // The begin call has read the header and set the file's own format. Overwriting it asks for
    // conversion to RGBA, and the size below depends on it, so it comes before the resize.
    info->format = PNG_FORMAT_RGBA;
    rgba->resize(PNG_IMAGE_SIZE(*info));
    return png_image_finish_read(info, nullptr, rgba->data(), 0, nullptr) != 0;
}

// Six 0xAARRGGBB pixels, top row first. Width and height differ and no two pixels are equal, so
// swapped sides or rows show up; two pixels are not opaque.
ReadbackImage Sample() {
    ReadbackImage img;
    img.width = 3;
    img.height = 2;
    img.pixels = {0xFFFF0000u, 0x8000FF00u, 0x000000FFu, 0xFF123456u, 0xFFFFFFFFu, 0xFF000000u};
    return img;
}

TEST(PngWriter, RoundTripsTopRowFirst) {
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(EncodePng(Sample(), &bytes, alpha), 0);
        png_image info;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(Decode(bytes, &info, &rgba));
        EXPECT_EQ(info.width, 3u);
        EXPECT_EQ(info.height, 2u);
        const ReadbackImage img = Sample();
        for (size_t i = 0; i < img.pixels.size(); ++i) {
            const uint32_t p = img.pixels[i];
            // The decoded bytes run R, G, B, A: 0xFF123456 becomes 12 34 56 FF.
            EXPECT_EQ(rgba[i * 4 + 0], (p >> 16) & 255) << i;
            EXPECT_EQ(rgba[i * 4 + 1], (p >> 8) & 255) << i;
            EXPECT_EQ(rgba[i * 4 + 2], p & 255) << i;
            // Without alpha the file reads back opaque: 0x8000FF00 gives 255, and 0x80 with alpha.
            EXPECT_EQ(rgba[i * 4 + 3], alpha ? p >> 24 : 255u) << i;
        }
    }
}

TEST(PngWriter, RefusesInconsistentPictures) {
    std::vector<uint8_t> bytes;
    ReadbackImage empty;
    EXPECT_EQ(EncodePng(empty, &bytes), -1);
    ReadbackImage shortImage = Sample();
    // Five pixels for a 3x2 picture.
    shortImage.pixels.pop_back();
    EXPECT_EQ(EncodePng(shortImage, &bytes), -1);
    EXPECT_TRUE(bytes.empty());
}

TEST(PngWriter, WritesFiles) {
    const std::string path = ::testing::TempDir() + "zep_png_writer_test.png";
    ASSERT_EQ(WritePng(path.c_str(), Sample()), 0);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char sig[8] = {};
    EXPECT_EQ(std::fread(sig, 1, 8, f), 8u);
    std::fclose(f);
    // png_sig_cmp returns 0 when the eight bytes match.
    EXPECT_EQ(png_sig_cmp(sig, 0, 8), 0);
    std::remove(path.c_str());
    EXPECT_EQ(WritePng("/nonexistent-dir/x.png", Sample()), -1);
}

}  // namespace
}  // namespace zep::gfx
