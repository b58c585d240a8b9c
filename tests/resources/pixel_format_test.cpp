// Tests of pixel packing, conversion, resampling and mipmap generation, with the exact numbers.
#include "resources/pixel_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "tests/resources/image_argb.h"

namespace zep {
namespace {

using test::MakeImage;

uint32_t Word(const Image& image, int x, int y) {
    const uint8_t* p = image.PixelAddress(x, y);
    uint32_t v = 0;
    std::memcpy(&v, p, image.format.bitsPerPixel / 8);
    return v;
}

void Fill(Image& image, uint32_t value) {
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            std::memcpy(image.PixelAddress(x, y), &value, image.format.bitsPerPixel / 8);
}

TEST(PixelPacking, Table) {
    struct Case {
        const char* what;
        PixelFormat format;
        std::vector<uint8_t> bytes;
        uint32_t argb;
    } unpack[] = {
        {"R5G6B5 white", FormatR5G6B5, {0xFF, 0xFF}, 0xFFF8FCF8},
        {"X1R5G5B5 blue", FormatX1R5G5B5, {0x1F, 0x80}, 0xFF0000F8},
        {"A1R5G5B5 ignores its alpha bit", FormatA1R5G5B5, {0x00, 0xFC}, 0xFFF80000},
        {"A4R4G4B4", FormatA4R4G4B4, {0x34, 0x12}, 0x10203040},
        {"R8G8B8 red byte first", FormatR8G8B8, {0x11, 0x22, 0x33}, 0xFF112233},
        {"B8G8R8 blue byte first", FormatB8G8R8, {0x11, 0x22, 0x33}, 0xFF332211},
        {"A8R8G8B8", FormatA8R8G8B8, {0x44, 0x33, 0x22, 0x11}, 0x11223344},
        {"X8R8G8B8 opaque", FormatX8R8G8B8, {0x44, 0x33, 0x22, 0x11}, 0xFF223344},
    };
    for (const auto& c : unpack) {
        uint32_t argb = 0;
        UnpackPixels(c.format, &argb, c.bytes.data(), 1);
        EXPECT_EQ(argb, c.argb) << c.what;
    }
    struct PackCase {
        const char* what;
        PixelFormat format;
        uint32_t argb;
        std::vector<uint8_t> bytes;
    } pack[] = {
        {"A4R4G4B4 white", FormatA4R4G4B4, 0xFFFFFFFF, {0xFF, 0xFF}},
        {"R5G6B5 truncates", FormatR5G6B5, 0x00FF8040, {0x08, 0xFC}},
        {"A1R5G5B5 writes alpha 0", FormatA1R5G5B5, 0xFFFFFFFF, {0xFF, 0x7F}},
        {"R8G8B8", FormatR8G8B8, 0x00112233, {0x11, 0x22, 0x33}},
        {"B8G8R8", FormatB8G8R8, 0x00112233, {0x33, 0x22, 0x11}},
        {"X8R8G8B8 drops alpha", FormatX8R8G8B8, 0x80112233, {0x33, 0x22, 0x11, 0x00}},
    };
    for (const auto& c : pack) {
        std::vector<uint8_t> out(c.bytes.size(), 0xAA);
        PackPixels(c.format, out.data(), &c.argb, 1);
        EXPECT_EQ(out, c.bytes) << c.what;
    }
    // 8-bit formats are not handled: nothing is written.
    uint32_t untouched = 0x12345678;
    const uint8_t index = 3;
    UnpackPixels(FormatP8, &untouched, &index, 1);
    EXPECT_EQ(untouched, 0x12345678u);
}

TEST(ConvertImage, ExactValuesAndRefusals) {
    Image source, r565, x555, wrongSize, p8;
    ASSERT_EQ(MakeImage(source, FormatX8R8G8B8, 5, 3), 0);
    Fill(source, 0x00FF8040);
    ASSERT_EQ(MakeImage(r565, FormatR5G6B5, 5, 3), 0);
    ASSERT_EQ(MakeImage(x555, FormatX1R5G5B5, 5, 3), 0);
    ASSERT_EQ(ConvertImage(r565, source), 0);
    ASSERT_EQ(ConvertImage(x555, source), 0);
    EXPECT_EQ(Word(r565, 4, 2), 0xFC08u);
    EXPECT_EQ(Word(x555, 0, 0), 0x7E08u);

    ASSERT_EQ(MakeImage(wrongSize, FormatR5G6B5, 5, 4), 0);
    Fill(wrongSize, 0x1234);
    EXPECT_EQ(ConvertImage(wrongSize, source), -1);
    EXPECT_EQ(Word(wrongSize, 0, 0), 0x1234u);
    ASSERT_EQ(MakeImage(p8, FormatP8, 5, 3), 0);
    EXPECT_EQ(ConvertImage(p8, source), -1);
}

TEST(ConvertImage, PalettesAndPitches) {
    Image indexed;
    ASSERT_EQ(MakeImage(indexed, FormatP8, 2, 2), 0);
    for (int i = 0; i < 256; ++i) indexed.palette->entries[i] = 0x00010101u * static_cast<uint32_t>(i);
    const uint8_t indices[4] = {0, 8, 16, 255};
    std::memcpy(indexed.pixels, indices, 4);

    // Into 16 bits through a table of the palette.
    Image r565;
    ASSERT_EQ(MakeImage(r565, FormatR5G6B5, 2, 2), 0);
    ASSERT_EQ(ConvertImage(r565, indexed), 0);
    EXPECT_EQ(Word(r565, 1, 0), 0x0841u);
    EXPECT_EQ(Word(r565, 1, 1), 0xFFFFu);

    // 8 bits to 8 bits: the palette changes format, indices stay.
    Palette small{};
    small.format = FormatR5G6B5;
    Image other;
    ImageDesc desc{2, 2, 2, FormatP8};
    ASSERT_EQ(other.CreateImage(desc, nullptr, &small), 0);
    ASSERT_EQ(ConvertImage(other, indexed), 0);
    EXPECT_EQ(other.pixels[3], 255);
    EXPECT_EQ(small.entries[16] & 0xFFFF, 0x1082u);

    // Same format with different pitches: only each row's pixels are copied.
    std::vector<uint8_t> wide(2 * 8, 0xEE);
    Image padded;
    ImageDesc paddedDesc{2, 2, 8, FormatR5G6B5};
    ASSERT_EQ(padded.CreateImage(paddedDesc, wide.data(), nullptr), 0);
    ASSERT_EQ(ConvertImage(padded, r565), 0);
    EXPECT_EQ(Word(padded, 1, 1), 0xFFFFu);
    EXPECT_EQ(wide[4], 0xEE);
}

TEST(ResizeImage, BoxFilterIntervals) {
    Image row3, row2, one, two;
    ASSERT_EQ(MakeImage(row3, FormatX8R8G8B8, 3, 1), 0);
    const uint32_t values[3] = {0, 90, 180};
    for (int x = 0; x < 3; ++x) std::memcpy(row3.PixelAddress(x, 0), &values[x], 4);
    ASSERT_EQ(MakeImage(row2, FormatX8R8G8B8, 2, 1), 0);
    ASSERT_EQ(ResizeImage(row2, row3), 0);
    EXPECT_EQ(Word(row2, 0, 0) & 0xFF, 30u);   // [0, 1.5)
    EXPECT_EQ(Word(row2, 1, 0) & 0xFF, 150u);  // [1.5, 3)

    ASSERT_EQ(MakeImage(one, FormatA8R8G8B8, 1, 1), 0);
    Fill(one, 0x80402010);
    ASSERT_EQ(MakeImage(two, FormatA8R8G8B8, 2, 1), 0);
    ASSERT_EQ(ResizeImage(two, one), 0);
    EXPECT_EQ(Word(two, 0, 0), 0x80402010u);
    EXPECT_EQ(Word(two, 1, 0), 0x80402010u);

    // Vertical pass too: a 1x3 column to 1x2.
    Image column3, column2;
    ASSERT_EQ(MakeImage(column3, FormatX8R8G8B8, 1, 3), 0);
    for (int y = 0; y < 3; ++y) std::memcpy(column3.PixelAddress(0, y), &values[y], 4);
    ASSERT_EQ(MakeImage(column2, FormatX8R8G8B8, 1, 2), 0);
    ASSERT_EQ(ResizeImage(column2, column3), 0);
    EXPECT_EQ(Word(column2, 0, 1) & 0xFF, 150u);
}

TEST(ResizeImage, HalvingInto16BitsTruncatesEachPixelFirst) {
    // Green 3, 3, 3, 7: the 2:1 path sums the quarters (0 + 0 + 0 + 1) and keeps 0, where
    // the box filter (average 4) would give 1 in six bits.
    Image square, half;
    ASSERT_EQ(MakeImage(square, FormatX8R8G8B8, 2, 2), 0);
    const uint32_t greens[4] = {0x0300, 0x0300, 0x0300, 0x0700};
    for (int i = 0; i < 4; ++i) std::memcpy(square.PixelAddress(i % 2, i / 2), &greens[i], 4);
    ASSERT_EQ(MakeImage(half, FormatR5G6B5, 1, 1), 0);
    ASSERT_EQ(ResizeImage(half, square), 0);
    EXPECT_EQ(Word(half, 0, 0), 0x0000u);

    Image wide, third;
    ASSERT_EQ(MakeImage(wide, FormatX8R8G8B8, 6, 2), 0);
    for (int i = 0; i < 12; ++i) std::memcpy(wide.PixelAddress(i % 6, i / 6), &greens[(i % 2) + 2 * (i / 6)], 4);
    ASSERT_EQ(MakeImage(third, FormatR5G6B5, 3, 1), 0);
    ASSERT_EQ(ResizeImage(third, wide), 0);
    EXPECT_EQ(Word(third, 1, 0), 0x0020u);
}

TEST(GenerateMips, CarriesRunAcrossPixels) {
    // Red 0x08 is exactly 1 in five bits; blocks of 1, 1, 1, 0 average to 0 (carry 3),
    // then to 1 (carry 2).
    Image source, level0, level1;
    ASSERT_EQ(MakeImage(source, FormatX8R8G8B8, 4, 2), 0);
    Fill(source, 0x00080000);
    std::memset(source.PixelAddress(1, 1), 0, 4);
    std::memset(source.PixelAddress(3, 1), 0, 4);
    ASSERT_EQ(MakeImage(level0, FormatR5G6B5, 4, 2), 0);
    ASSERT_EQ(MakeImage(level1, FormatR5G6B5, 2, 1), 0);
    Image* levels[] = {&level0, &level1};
    ASSERT_EQ(GenerateMips(source, levels, 2), 0);
    EXPECT_EQ(Word(level0, 0, 0), 0x0800u);
    EXPECT_EQ(Word(level1, 0, 0), 0x0000u);
    EXPECT_EQ(Word(level1, 1, 0), 0x0800u);
}

TEST(GenerateMips, ErrorDiffusionOfLevelZero) {
    Image source, level;
    ASSERT_EQ(MakeImage(source, FormatB8G8R8, 16, 16), 0);
    ASSERT_EQ(MakeImage(level, FormatR5G6B5, 16, 16), 0);
    Image* levels[] = {&level};

    Fill(source, 0x800000);  // B8G8R8 bytes 00 00 80: red 0x80, nothing dropped
    ASSERT_EQ(GenerateMips(source, levels, 1), 0);
    std::set<uint32_t> reds;
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) reds.insert(Word(level, x, y) >> 11);
    EXPECT_EQ(reds, std::set<uint32_t>{0x10});

    Fill(source, 0x840000);  // red 0x84: 4 dropped per pixel, spread to the neighbours
    ASSERT_EQ(GenerateMips(source, levels, 1), 0);
    int high = 0;
    reds.clear();
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            reds.insert(Word(level, x, y) >> 11);
            high += (Word(level, x, y) >> 11) == 0x11;
        }
    EXPECT_EQ(reds, (std::set<uint32_t>{0x10, 0x11}));
    EXPECT_GT(high, 256 / 4);
    EXPECT_LT(high, 256 * 3 / 4);
    EXPECT_EQ(Word(level, 0, 0), 0x8000u);  // the first pixel has no error yet
}

TEST(GenerateMips, ThirtyTwoBitLevelsAndSizesThatDoNotHalve) {
    Image source, a, b;
    ASSERT_EQ(MakeImage(source, FormatX8R8G8B8, 2, 2), 0);
    const uint32_t p[4] = {0x00FF0001, 0x00000003, 0x00000000, 0x00000000};
    for (int i = 0; i < 4; ++i) std::memcpy(source.PixelAddress(i % 2, i / 2), &p[i], 4);
    ASSERT_EQ(MakeImage(a, FormatX8R8G8B8, 2, 2), 0);
    ASSERT_EQ(MakeImage(b, FormatX8R8G8B8, 1, 1), 0);
    Image* levels[] = {&a, &b};
    ASSERT_EQ(GenerateMips(source, levels, 2), 0);
    EXPECT_EQ(Word(a, 0, 0), 0x00FF0001u);
    EXPECT_EQ(Word(b, 0, 0), 0x003F0001u);  // (255 / 4), (4 / 4), truncated

    Image big, l0, l1, expected;
    ASSERT_EQ(MakeImage(big, FormatA8R8G8B8, 128, 100), 0);
    for (uint32_t y = 0; y < 100; ++y)
        for (uint32_t x = 0; x < 128; ++x) {
            const uint32_t v = 0xFF000000u | (x * 2) << 16 | (y * 2) << 8 | ((x * y) & 0xFF);
            std::memcpy(big.PixelAddress(x, y), &v, 4);
        }
    ASSERT_EQ(MakeImage(l0, FormatA8R8G8B8, 128, 100), 0);
    ASSERT_EQ(MakeImage(l1, FormatA8R8G8B8, 64, 48), 0);
    Image* chain[] = {&l0, &l1};
    ASSERT_EQ(GenerateMips(big, chain, 2), 0);
    ASSERT_EQ(MakeImage(expected, FormatA8R8G8B8, 64, 48), 0);
    ASSERT_EQ(ResizeImage(expected, l0), 0);
    EXPECT_EQ(test::Argb(l1), test::Argb(expected));

    Image mismatched;
    ASSERT_EQ(MakeImage(mismatched, FormatR5G6B5, 64, 50), 0);
    Image* wrong[] = {&l0, &mismatched};
    EXPECT_EQ(GenerateMips(big, wrong, 2), -1);
}

TEST(GenerateMips, PaletteSourcesGoThroughResize) {
    Image indexed, l0, l1;
    ASSERT_EQ(MakeImage(indexed, FormatP8, 2, 2), 0);
    indexed.palette->entries[1] = 0x00FF0000;
    std::memset(indexed.pixels, 1, 4);
    ASSERT_EQ(MakeImage(l0, FormatR5G6B5, 2, 2), 0);
    ASSERT_EQ(MakeImage(l1, FormatR5G6B5, 1, 1), 0);
    Image* levels[] = {&l0, &l1};
    ASSERT_EQ(GenerateMips(indexed, levels, 2), 0);
    EXPECT_EQ(Word(l0, 1, 1), 0xF800u);
    EXPECT_EQ(Word(l1, 0, 0), 0xF800u);
}

}  // namespace
}  // namespace zep
