// Benchmarks of image decoding, conversion, resampling, mipmaps and zip entry reading,
// beside stb_image decoding the same files.
#include <benchmark/benchmark.h>
#include <stb/stb_image.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "resources/image.h"
#include "resources/pixel_format.h"
#include "resources/vfs.h"

namespace {

// The side is a power of two on purpose: a row of 1024 * 3 = 3072 bytes is a multiple of 4, so
// MakeBmp needs no row padding, runs of 4 pixels end exactly at row ends in MakeTga, and halving
// reaches 1 x 1 after ten steps.
constexpr uint32_t kSide = 1024;

// A repeatable pattern that varies with column, row and channel. For x = 5, y = 3, c = 0 it gives
// 5 * 1 + 3 * 3 + (5 ^ 3) = 20. Keep c within 0 to 2, so that 3 - c does not wrap.
uint8_t Channel(uint32_t x, uint32_t y, uint32_t c) { return static_cast<uint8_t>((x * (c + 1) + y * (3 - c) + (x ^ y)) & 0xFF); }

// Low byte first, the order TGA and BMP headers use: 1024 becomes 00 04. Bits above the sixteenth
// are dropped by the casts.
void Put16(std::vector<uint8_t>& f, uint32_t v) {
    f.push_back(static_cast<uint8_t>(v));
    f.push_back(static_cast<uint8_t>(v >> 8));
}
// The low half goes first, so the whole value is little-endian: 0x300036 becomes 36 00 30 00.
void Put32(std::vector<uint8_t>& f, uint32_t v) {
    Put16(f, v & 0xFFFF);
    Put16(f, v >> 16);
}

// 24-bit bottom-left TGA, raw (type 2) or run-length (type 10, runs of 4 equal pixels).
std::vector<uint8_t> MakeTga(bool runLength) {
    // These are the 12 header bytes before the width. Byte 2 is the image type; the zeros say that
    // there is no identification field, no colour map and an origin at 0, 0.
    std::vector<uint8_t> f = {0, 0, static_cast<uint8_t>(runLength ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(f, kSide);
    Put16(f, kSide);
    f.push_back(24);
    // Descriptor 0 means no alpha bits and a bottom-left origin, so y = 0 below is the bottom row.
    f.push_back(0);
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; x += runLength ? 4 : 1) {
            // The high bit marks a run and the low seven bits hold the count less one: 0x83 is 4
            // pixels, matching the step of x. The colour of column x then stands for x to x + 3.
            if (runLength) f.push_back(0x83);
            for (uint32_t c = 0; c < 3; ++c) f.push_back(Channel(x, y, c));
        }
    return f;
}

std::vector<uint8_t> MakeBmp() {
    std::vector<uint8_t> f = {'B', 'M'};
    const uint32_t data = kSide * kSide * 3;
    // File size: 14 bytes of file header, 40 of information header, then the pixels.
    Put32(f, 54 + data);
    Put32(f, 0);
    // The pixels start right after both headers, because a 24-bit BMP needs no palette.
    Put32(f, 54);
    Put32(f, 40);
    Put32(f, kSide);
    // A positive height means that rows are stored bottom first.
    Put32(f, kSide);
    Put16(f, 1);
    Put16(f, 24);
    // Six zero fields (compression, image size, two resolutions, two colour counts) fill the
    // information header up to its 40 bytes.
    for (int i = 0; i < 6; ++i) Put32(f, 0);
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x)
            for (uint32_t c = 0; c < 3; ++c) f.push_back(Channel(x, y, c));
    return f;
}

// Built on the first call and kept for the rest of the run, so benchmarks that share a file decode
// the same bytes.
const std::vector<uint8_t>& Tga() { static const auto f = MakeTga(false); return f; }
const std::vector<uint8_t>& TgaRle() { static const auto f = MakeTga(true); return f; }
const std::vector<uint8_t>& Bmp() { static const auto f = MakeBmp(); return f; }

void DecodeTga(benchmark::State& state, const std::vector<uint8_t>& file) {
    for (auto _ : state) {
        zep::Image image;
        // After SkipWithError the body still runs to its end; the benchmark loop stops at the next
        // iteration check.
        if (image.DecodeTga(file.data(), file.size(), true) != 0) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.pixels);
    }
    // The rate counts decoded bytes, 3,145,728 per iteration, not file bytes, so raw and
    // run-length files can be compared directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 3);
}

void StbDecode(benchmark::State& state, const std::vector<uint8_t>& file) {
    for (auto _ : state) {
        int w, h, n;
        // The final 0 keeps the channel count of the file, so stb produces 3 bytes per pixel and
        // spends no time adding alpha.
        stbi_uc* p = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &n, 0);
        if (!p) state.SkipWithError("stb failed");
        benchmark::DoNotOptimize(p);
        // The result belongs to the caller and is freed inside the loop, so its release is part of
        // the measured time. A null pointer after a failure is accepted.
        stbi_image_free(p);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 3);
}

void BM_DecodeTga(benchmark::State& s) { DecodeTga(s, Tga()); }
void BM_StbDecodeTga(benchmark::State& s) { StbDecode(s, Tga()); }
void BM_DecodeTgaRle(benchmark::State& s) { DecodeTga(s, TgaRle()); }
void BM_StbDecodeTgaRle(benchmark::State& s) { StbDecode(s, TgaRle()); }
void BM_DecodeBmp(benchmark::State& state) {
    for (auto _ : state) {
        zep::Image image;
        if (image.DecodeBmp(Bmp().data(), Bmp().size()) != 0) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.pixels);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 3);
}
void BM_StbDecodeBmp(benchmark::State& s) { StbDecode(s, Bmp()); }

// The 1024x1024 picture as A8R8G8B8 and X8R8G8B8.
const zep::Image& Picture(const zep::PixelFormat& format) {
    // One slot per format, filled on first use. Pass only the two formats named above: anything
    // that is not A8R8G8B8 lands in the second slot, which keeps the format it was first made
    // with.
    static zep::Image argb, xrgb;
    zep::Image& image = format == zep::FormatA8R8G8B8 ? argb : xrgb;
    if (!image.valid) {
        zep::Image decoded;
        decoded.DecodeTga(Tga().data(), Tga().size(), true);
        // Null pixels make the image allocate its own memory, and ConvertImage then fills it in
        // the requested format.
        image.CreateImage(zep::ImageDesc{kSide, kSide, 0, format}, nullptr, nullptr);
        zep::ConvertImage(image, decoded);
    }
    return image;
}

void BM_ConvertX8R8G8B8ToR5G6B5(benchmark::State& state) {
    zep::Image out;
    // Made before the loop, so allocating the destination is not timed and each pass overwrites
    // the same memory.
    out.CreateImage(zep::ImageDesc{kSide, kSide, 0, zep::FormatR5G6B5}, nullptr, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(zep::ConvertImage(out, Picture(zep::FormatX8R8G8B8)));
}

void BM_ResizeHalfIntoR5G6B5(benchmark::State& state) {
    zep::Image out;
    // Exactly half of each side, together with a change from 32 to 16 bits per pixel.
    out.CreateImage(zep::ImageDesc{kSide / 2, kSide / 2, 0, zep::FormatR5G6B5}, nullptr, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(zep::ResizeImage(out, Picture(zep::FormatA8R8G8B8)));
}

void BM_ResizeBoxFilterTo700(benchmark::State& state) {
    zep::Image out;
    // 1024 / 700 is about 1.46, so target pixels do not line up with whole source pixels as they
    // do when halving.
    out.CreateImage(zep::ImageDesc{700, 700, 0, zep::FormatA8R8G8B8}, nullptr, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(zep::ResizeImage(out, Picture(zep::FormatA8R8G8B8)));
}

void Mips(benchmark::State& state, const zep::PixelFormat& format) {
    // Eleven levels take 1024 >> 0 = 1024 down to 1024 >> 10 = 1. The vector gets its full size
    // here because pointers to its elements are kept below; growing it later would invalidate
    // them.
    std::vector<zep::Image> levels(11);
    std::vector<zep::Image*> pointers;
    for (uint32_t i = 0; i < levels.size(); ++i) {
        levels[i].CreateImage(zep::ImageDesc{kSide >> i, kSide >> i, 0, format}, nullptr, nullptr);
        pointers.push_back(&levels[i]);
    }
    // The source is A8R8G8B8 whatever the format of the levels, so the R5G6B5 run includes a
    // change of format.
    for (auto _ : state)
        benchmark::DoNotOptimize(zep::GenerateMips(Picture(zep::FormatA8R8G8B8), pointers.data(), static_cast<int>(pointers.size())));
}
void BM_GenerateMipsR5G6B5(benchmark::State& s) { Mips(s, zep::FormatR5G6B5); }
void BM_GenerateMipsA8R8G8B8(benchmark::State& s) { Mips(s, zep::FormatA8R8G8B8); }

// An archive with the raw TGA deflated as data/images/big.tga, in a scratch directory.
struct ZipScene {
    ZipScene() {
        char pattern[] = "/tmp/zep-bench-XXXXXX";
        // mkdtemp writes the chosen name over the X characters, which is why the pattern is a
        // local array and not a pointer to a literal.
        dir = mkdtemp(pattern);
        const std::string archive = dir + "/data.dat";
        zipFile z = zipOpen(archive.c_str(), APPEND_STATUS_CREATE);
        zip_fileinfo info{};
        zipOpenNewFileInZip(z, "data/images/big.tga", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
        zipWriteInFileInZip(z, Tga().data(), static_cast<unsigned>(Tga().size()));
        zipCloseFileInZip(z);
        // Closing writes the central directory, without which the archive cannot be opened, so it
        // must happen before AddProvider below.
        zipClose(z, nullptr);
        std::FILE* plain = std::fopen((dir + "/plain.tga").c_str(), "wb");
        std::fwrite(Tga().data(), 1, Tga().size(), plain);
        std::fclose(plain);
        // Paths through the file system are lower-cased: work inside the directory.
        if (chdir(dir.c_str()) != 0) return;
        zep::VfsInit();
        zep::AddProvider(zep::kProviderZip, "data.dat");
    }
    // An absolute path, so it stays usable after the change of directory.
    std::string dir;
};

// Built once and shared by both reading benchmarks. The process stays in the scratch directory
// afterwards, which the relative paths below depend on.
const ZipScene& Scene() { static const ZipScene scene; return scene; }

void BM_ZipOpenAndReadEntry(benchmark::State& state) {
    // Called before the loop, so writing and deflating the archive is not timed.
    Scene();
    const std::string path = "data/images/big.tga";
    std::vector<uint8_t> bytes;
    for (auto _ : state)
        if (zep::ReadWholeFile(path.c_str(), bytes) != 0) state.SkipWithError("read failed");
    // Counts the bytes after inflation, the size of the whole TGA file, so the rate compares with
    // that of the plain file.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Tga().size()));
}

// The same bytes as a plain file, for scale: seek, tell, seek, one read.
void BM_PlainOpenAndRead(benchmark::State& state) {
    // Needed here too: it writes plain.tga and enters its directory.
    Scene();
    const std::string path = "plain.tga";
    std::vector<uint8_t> bytes;
    for (auto _ : state)
        if (zep::ReadWholeFile(path.c_str(), bytes) != 0) state.SkipWithError("read failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Tga().size()));
}

// Each decoder is followed by stb on the same file, so the two times stand next to each other in
// the report.
BENCHMARK(BM_DecodeTga)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbDecodeTga)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTgaRle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbDecodeTgaRle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbDecodeBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertX8R8G8B8ToR5G6B5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeHalfIntoR5G6B5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeBoxFilterTo700)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateMipsR5G6B5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateMipsA8R8G8B8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipOpenAndReadEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainOpenAndRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
