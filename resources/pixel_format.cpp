// Pixel layout conversion, box-filter resampling and mipmap generation.
#include "resources/pixel_format.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace zep {

namespace {

// Pixels are moved between layouts through one common 32-bit value holding alpha, red, green and
// blue bytes from high to low. ConvertImage changes layout at equal size, ResizeImage averages a
// temporary copy in that common layout and hands the result back to ConvertImage, and GenerateMips
// fills a chain of levels with either ResizeImage or quicker averaging of the level before.
// Destination images must already have their size, format and pixels, since their fields decide
// what is written. Failure is reported as -1, and rows or levels finished before it stay written.
uint32_t ReadValue(const uint8_t* p, uint32_t bits) {
    switch (bits) {
        case 16: return static_cast<uint32_t>(p[0] | p[1] << 8);
        // The first byte is the highest here, unlike the 16- and 32-bit cases. With red mask
        // 0xFF0000, FormatR8G8B8 therefore has red at p[0], and DiffuseInto16 relies on the same
        // order.
        case 24: return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
        case 32:
            return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                   static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    }
    return 0;
}

// Mirrors the byte orders of ReadValue, so a value written and read back at the same width is
// unchanged. Any other width writes nothing.
void WriteValue(uint8_t* p, uint32_t bits, uint32_t v) {
    switch (bits) {
        case 16:
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
            break;
        case 24:
            p[0] = static_cast<uint8_t>(v >> 16);
            p[1] = static_cast<uint8_t>(v >> 8);
            p[2] = static_cast<uint8_t>(v);
            break;
        case 32:
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
            p[2] = static_cast<uint8_t>(v >> 16);
            p[3] = static_cast<uint8_t>(v >> 24);
            break;
    }
}

// Eight-bit pixels are excluded because they are palette indices, with no channels to unpack.
bool Handled(const PixelFormat& f) { return f.bitsPerPixel == 16 || f.bitsPerPixel == 24 || f.bitsPerPixel == 32; }

// Shifts that may reach 32 or more give 0 instead of undefined results.
uint32_t Shl(uint32_t v, uint32_t s) { return s >= 32 ? 0 : v << s; }
uint32_t Shr(uint32_t v, uint32_t s) { return s >= 32 ? 0 : v >> s; }

// Each channel is moved to the top of its byte, leaving the lost low bits zero. Full red in
// X1R5G5B5, 0x7C00, is 31 after the shift and becomes 31 << 3 = 0xF8, so the result is 0xFFF80000
// and not full 0xFF red.
uint32_t UnpackOne(const PixelFormat& f, uint32_t v) {
    uint32_t c = Shl(Shr(v & f.redMask, f.redShift), f.redLoss + 16) |
                 Shl(Shr(v & f.greenMask, f.greenShift), f.greenLoss + 8) |
                 Shl(Shr(v & f.blueMask, f.blueShift), f.blueLoss);
    // A format without alpha reads as opaque, so converting it to one with alpha does not make the
    // picture transparent.
    if (f.alphaLoss == 8) c |= 0xFF000000u;
    else c |= Shl(Shr(v & f.alphaMask, f.alphaShift), f.alphaLoss + 24);
    return c;
}

// Inverse of UnpackOne that drops the low bits without rounding: red 0xFF into five bits is 0xFF
// >> 3 = 31. Values that came from UnpackOne survive the trip back to the same format.
uint32_t PackOne(const PixelFormat& f, uint32_t c) {
    uint32_t v = Shl(Shr(c & 0xFF0000u, f.redLoss + 16), f.redShift) |
                 Shl(Shr(c & 0xFF00u, f.greenLoss + 8), f.greenShift) |
                 Shl(Shr(c & 0xFFu, f.blueLoss), f.blueShift);
    // Without alpha the spare bits stay 0, even for A1R5G5B5, whose alpha mask is not zero.
    if (f.alphaLoss != 8) v |= Shl(Shr(c & 0xFF000000u, f.alphaLoss + 24), f.alphaShift);
    return v;
}

uint32_t Bytes(const Image& image) { return image.format.bitsPerPixel / 8; }

bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// The pitch stays 0 in the description because CreateImage allocates packed rows when it gets no
// pixel pointer. The image owns that block and releases it when it goes out of scope.
int MakeArgb(Image& image, uint32_t w, uint32_t h) {
    ImageDesc desc;
    desc.width = w;
    desc.height = h;
    desc.format = FormatA8R8G8B8;
    return image.CreateImage(desc, nullptr, nullptr);
}

// Only for images made by MakeArgb. Reading whole words matches the low-byte-first order of
// WriteValue on a little-endian machine.
uint32_t* ArgbRow(const Image& image, uint32_t y) {
    return reinterpret_cast<uint32_t*>(image.pixels + static_cast<size_t>(y) * static_cast<size_t>(image.pitch));
}

// The box-filter interval of each destination pixel along one axis, as the source pixels
// it covers with their weights. Interval ends advance as an integer part plus a float
// fraction, so consecutive intervals join exactly.
struct Span {
    uint32_t first = 0;          // first source pixel
    std::vector<float> weights;  // of first, first + 1, ...
    // Sum of the weights actually kept, so an interval cut short at the image edge still averages
    // correctly.
    float total = 0.0f;
};

// Shrinking 5 pixels to 2 gives a scale of 2.5: the first span starts at 0 with weights 1, 1, 0.5,
// the second at 2 with 0.5, 1, 1. Pixel 2 is shared half and half. The target length must not be
// 0, as it is the divisor.
std::vector<Span> BoxSpans(uint32_t sourceLength, uint32_t targetLength) {
    std::vector<Span> spans(targetLength);
    const float scale = static_cast<float>(sourceLength) / static_cast<float>(targetLength);
    const int64_t stepWhole = static_cast<int64_t>(scale);
    const float stepFraction = scale - static_cast<float>(stepWhole);
    int64_t startWhole = 0;
    float startFraction = 0.0f;
    for (uint32_t x = 0; x < targetLength; ++x) {
        int64_t endWhole = startWhole + stepWhole;
        float endFraction = startFraction + stepFraction;
        // A fraction of exactly 1.0 is kept and not carried. Enlarging 2 to 4, the second span
        // ends at 0 + 1.0, so the third starts with a zero weight for pixel 0 and then 0.5 for
        // pixel 1; both passes skip such zero weights.
        if (endFraction > 1.0f) {
            endFraction -= 1.0f;
            ++endWhole;
        }
        // Positions relative to startWhole keep the float arithmetic small and exact.
        const float endRelative = static_cast<float>(endWhole - startWhole) + endFraction;
        Span& span = spans[x];
        span.first = static_cast<uint32_t>(std::min<int64_t>(startWhole, sourceLength));
        for (int64_t rel = 0; static_cast<float>(rel) < endRelative; ++rel) {
            // Accumulated float rounding can push the last interval past the source, so the span
            // stops at the final pixel to keep reads inside the row or image.
            if (startWhole + rel >= static_cast<int64_t>(sourceLength)) break;
            const float lo = std::max(static_cast<float>(rel), startFraction);
            const float hi = std::min(static_cast<float>(rel + 1), endRelative);
            span.weights.push_back(std::max(hi - lo, 0.0f));
        }
        for (float w : span.weights) span.total += w;
        startWhole = endWhole;
        startFraction = endFraction;
    }
    return spans;
}

// Weighted channel sums (alpha, red, green, blue) divided by the total weight, truncated.
uint32_t AverageOf(const float (&sum)[4], float total) {
    // An empty span has no weight; returning 0 avoids dividing by zero. The negated test also
    // catches a total that is not a number.
    if (!(total > 0.0f)) return 0;
    uint32_t c = 0;
    for (int i = 0; i < 4; ++i) {
        const float v = sum[i] / total;
        // The limits are applied before the cast, because converting a float that does not fit the
        // integer type is undefined and rounding may lift a quotient slightly above 255.
        const uint32_t byte = v >= 255.0f ? 255u : v > 0.0f ? static_cast<uint32_t>(v) : 0u;
        c |= byte << (24 - 8 * i);
    }
    return c;
}

// The order alpha, red, green, blue must match AverageOf, which puts sum[0] back into the top
// byte.
void AddWeighted(float (&sum)[4], float weight, uint32_t c) {
    sum[0] += weight * static_cast<float>(c >> 24);
    sum[1] += weight * static_cast<float>((c >> 16) & 0xFF);
    sum[2] += weight * static_cast<float>((c >> 8) & 0xFF);
    sum[3] += weight * static_cast<float>(c & 0xFF);
}

// Channel description of a level format: mask, shift and loss for red, green, blue, alpha.
struct Channel {
    uint32_t mask, shift, loss;
};

// Alpha comes last here, while the float sums of AddWeighted have it first; the two index orders
// must not be mixed.
void ChannelsOf(const PixelFormat& f, Channel (&c)[4]) {
    c[0] = {f.redMask, f.redShift, f.redLoss};
    c[1] = {f.greenMask, f.greenShift, f.greenLoss};
    c[2] = {f.blueMask, f.blueShift, f.blueLoss};
    c[3] = {f.alphaMask, f.alphaShift, f.alphaLoss};
}

// Level 0 of a 16-bit chain from a 24- or 32-bit source of the same size: error
// diffusion (7, 1, 5, 3 out of 16), rows top to bottom, pixels left to right.
int DiffuseInto16(Image& level, const Image& source) {
    const uint32_t w = source.width;
    const uint32_t h = source.height;
    const bool wide = source.format.bitsPerPixel == 32;
    const int channels = wide ? 4 : 3;
    std::vector<uint16_t> current, next;
    try {
        // Four accumulators per pixel, in sixteenths of a channel step. Pixel x uses slot x + 1,
        // and the spare slot at either end takes error pushed beyond the row, so the neighbour
        // writes need no edge tests.
        current.assign((static_cast<size_t>(w) + 2) * 4, 0);
        next.assign((static_cast<size_t>(w) + 2) * 4, 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    Channel levelChannels[4];
    ChannelsOf(level.format, levelChannels);
    // Channel order of the accumulators: red, green, blue, alpha.
    const bool redFirst = source.format == FormatR8G8B8;
    for (uint32_t y = 0; y < h; ++y) {
        // After the swap this buffer holds the finished row's errors, which must not be added
        // again.
        std::fill(next.begin(), next.end(), 0);
        const uint8_t* in = source.pixels + static_cast<size_t>(y) * static_cast<size_t>(source.pitch);
        uint8_t* out = level.pixels + static_cast<size_t>(y) * static_cast<size_t>(level.pitch);
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t value[4];
            if (wide) {
                const uint8_t* p = in + static_cast<size_t>(x) * 4;
                value[0] = p[2];
                value[1] = p[1];
                value[2] = p[0];
                value[3] = p[3];
            } else {
                const uint8_t* p = in + static_cast<size_t>(x) * 3;
                value[0] = redFirst ? p[0] : p[2];
                value[1] = p[1];
                value[2] = redFirst ? p[2] : p[0];
                value[3] = 0;
            }
            uint32_t pixel = 0;
            for (int c = 0; c < channels; ++c) {
                uint16_t* here = &current[(static_cast<size_t>(x) + 1) * 4 + c];
                // The correction is limited to 255 before the error is taken, so the stored
                // channel cannot overflow into its neighbour.
                const uint32_t v = std::min<uint32_t>(value[c] + *here / 16, 255);
                const Channel& ch = levelChannels[c];
                // The error is the part truncation will discard. For red 100 in five bits, 100 & 7
                // = 4 is lost and 12 is stored; the pixel to the right gets 7 * 4 = 28 sixteenths,
                // so it is raised by 28 / 16 = 1.
                const uint32_t error = v & (Shl(1, ch.loss) - 1);
                current[(static_cast<size_t>(x) + 2) * 4 + c] += static_cast<uint16_t>(7 * error);
                next[static_cast<size_t>(x) * 4 + c] += static_cast<uint16_t>(error);
                next[(static_cast<size_t>(x) + 1) * 4 + c] += static_cast<uint16_t>(5 * error);
                next[(static_cast<size_t>(x) + 2) * 4 + c] += static_cast<uint16_t>(3 * error);
                // For a channel with loss 8, such as absent alpha, v is at most 255 and the shift
                // leaves 0, so no bits are set.
                pixel |= Shl(Shr(v, ch.loss), ch.shift);
            }
            WriteValue(out + static_cast<size_t>(x) * 2, 16, pixel);
        }
        // Errors gathered for the row below become the current ones.
        current.swap(next);
    }
    return 0;
}

// 2x2 average of a 16-bit level whose rounding remainder is carried to the next pixel;
// the carries run on across rows.
void Average16(Image& level, const Image& above) {
    Channel ch[4];
    ChannelsOf(level.format, ch);
    uint32_t carry[4] = {0, 0, 0, 0};
    for (uint32_t y = 0; y < level.height; ++y) {
        // Each output row takes two rows of the level above, so that level must be at least twice
        // as large both ways. An odd last row or column is not read: width 5 gives 2 pixels made
        // from columns 0 to 3.
        const uint8_t* row0 = above.pixels + static_cast<size_t>(2 * y) * static_cast<size_t>(above.pitch);
        const uint8_t* row1 = row0 + above.pitch;
        uint8_t* out = level.pixels + static_cast<size_t>(y) * static_cast<size_t>(level.pitch);
        for (uint32_t x = 0; x < level.width; ++x) {
            const uint32_t p[4] = {ReadValue(row0 + 4 * x, 16), ReadValue(row0 + 4 * x + 2, 16),
                                   ReadValue(row1 + 4 * x, 16), ReadValue(row1 + 4 * x + 2, 16)};
            uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c) {
                const uint32_t maximum = Shr(ch[c].mask, ch[c].shift);
                uint32_t sum = carry[c];
                for (uint32_t v : p) sum += Shr(v & ch[c].mask, ch[c].shift);
                // Channel values 10, 10, 11, 11 sum to 42: 10 is stored and 2 carried. The same
                // block next gives 44, stored as 11 with nothing carried, so the mean of 10.5 is
                // kept over the pair.
                carry[c] = sum & 3;
                pixel |= Shl(std::min(sum >> 2, maximum), ch[c].shift);
            }
            WriteValue(out + static_cast<size_t>(x) * 2, 16, pixel);
        }
    }
}

// 2x2 average of a 32-bit level, channels scaled to 8 bits, truncated, no carry.
void Average32(Image& level, const Image& above) {
    Channel ch[4];
    ChannelsOf(level.format, ch);
    for (uint32_t y = 0; y < level.height; ++y) {
        const uint8_t* row0 = above.pixels + static_cast<size_t>(2 * y) * static_cast<size_t>(above.pitch);
        const uint8_t* row1 = row0 + above.pitch;
        uint8_t* out = level.pixels + static_cast<size_t>(y) * static_cast<size_t>(level.pitch);
        for (uint32_t x = 0; x < level.width; ++x) {
            const uint32_t p[4] = {ReadValue(row0 + 8 * x, 32), ReadValue(row0 + 8 * x + 4, 32),
                                   ReadValue(row1 + 8 * x, 32), ReadValue(row1 + 8 * x + 4, 32)};
            uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c) {
                uint32_t sum = 0;
                // Shifting up by the loss and back down after the division cancels out for 8-bit
                // channels; an absent alpha has mask 0 and stays 0.
                for (uint32_t v : p) sum += Shl(Shr(v & ch[c].mask, ch[c].shift), ch[c].loss);
                pixel |= Shl(Shr(sum >> 2, ch[c].loss), ch[c].shift);
            }
            WriteValue(out + static_cast<size_t>(x) * 4, 32, pixel);
        }
    }
}

}  // namespace

// An unhandled format leaves the output untouched, so callers set their values to 0 first.
void UnpackPixels(const PixelFormat& format, uint32_t* argb, const uint8_t* in, size_t count) {
    if (!Handled(format)) return;
    const uint32_t bytes = format.bitsPerPixel / 8;
    for (size_t i = 0; i < count; ++i) argb[i] = UnpackOne(format, ReadValue(in + i * bytes, format.bitsPerPixel));
}

// Writes count pixels back to back with no row padding, so images have to be passed one row at a
// time.
void PackPixels(const PixelFormat& format, uint8_t* out, const uint32_t* argb, size_t count) {
    if (!Handled(format)) return;
    const uint32_t bytes = format.bitsPerPixel / 8;
    for (size_t i = 0; i < count; ++i) WriteValue(out + i * bytes, format.bitsPerPixel, PackOne(format, argb[i]));
}

// Tries the cheapest route first: palette work, then plain row copies, then a direct 16-bit path,
// and last the general unpack and pack. Sizes must match exactly, since nothing here scales or
// clips.
int ConvertImage(Image& destination, const Image& source) {
    if (destination.width != source.width || destination.height != source.height) return -1;
    const uint32_t w = source.width;
    const uint32_t h = source.height;
    const bool sourceIndexed = source.format.bitsPerPixel == 8;
    const bool destinationIndexed = destination.format.bitsPerPixel == 8;
    if (sourceIndexed || destinationIndexed) {
        // Going from true colour to palette indices would need a palette chosen for the picture,
        // which is not done here, so it is refused.
        if (!sourceIndexed) return -1;
        if (!source.palette) return -1;
        if (destinationIndexed) {
            if (!destination.palette) return -1;
            // Only the colours are converted, into the destination's existing palette block, whose
            // previous entries are overwritten. The indices keep their meaning and are copied as
            // they are.
            for (int i = 0; i < 256; ++i) {
                uint32_t argb = 0;
                UnpackPixels(source.palette->format, &argb, reinterpret_cast<const uint8_t*>(&source.palette->entries[i]), 1);
                PackPixels(destination.palette->format, reinterpret_cast<uint8_t*>(&destination.palette->entries[i]), &argb, 1);
            }
            for (uint32_t y = 0; y < h; ++y)
                std::memcpy(destination.PixelAddress(0, static_cast<int>(y)), source.PixelAddress(0, static_cast<int>(y)), w);
            return 0;
        }
        const uint32_t bytes = Bytes(destination);
        // The table has room for 4 bytes per entry, so a wider pixel would overrun it.
        if (bytes == 0 || bytes > 4) return -1;
        uint8_t table[256 * 4] = {};
        // Converting the 256 colours once turns the per-pixel work into a lookup and a copy of 2,
        // 3 or 4 bytes.
        for (int i = 0; i < 256; ++i) {
            uint32_t argb = 0;
            UnpackPixels(source.palette->format, &argb, reinterpret_cast<const uint8_t*>(&source.palette->entries[i]), 1);
            PackPixels(destination.format, table + i * bytes, &argb, 1);
        }
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* in = source.PixelAddress(0, static_cast<int>(y));
            uint8_t* out = destination.PixelAddress(0, static_cast<int>(y));
            for (uint32_t x = 0; x < w; ++x) std::memcpy(out + x * bytes, table + in[x] * bytes, bytes);
        }
        return 0;
    }
    if (destination.format == source.format) {
        // Only the pixels of a row are copied, because the two images may have different pitches
        // and padding.
        const size_t rowBytes = static_cast<size_t>(Bytes(source)) * w;
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(destination.PixelAddress(0, static_cast<int>(y)), source.PixelAddress(0, static_cast<int>(y)), rowBytes);
        return 0;
    }
    // X8R8G8B8 into the two 16-bit layouts without alpha: the same truncation, one word at
    // a time without the general unpack and pack.
    const bool to565 = destination.format == FormatR5G6B5;
    // The shifts line up the top bits of each byte with the target field. For 0x00FF8040 into
    // R5G6B5, red gives 0xF800, green 0x0400 and blue 0x0008, together 0xFC08. A1R5G5B5 does not
    // compare equal to X1R5G5B5 and takes the general path below.
    if (source.format == FormatX8R8G8B8 && (to565 || destination.format == FormatX1R5G5B5)) {
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* in = source.PixelAddress(0, static_cast<int>(y));
            uint8_t* out = destination.PixelAddress(0, static_cast<int>(y));
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t c;
                std::memcpy(&c, in + 4 * static_cast<size_t>(x), 4);
                const uint32_t v = to565 ? ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F)
                                         : ((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F);
                out[2 * static_cast<size_t>(x)] = static_cast<uint8_t>(v);
                out[2 * static_cast<size_t>(x) + 1] = static_cast<uint8_t>(v >> 8);
            }
        }
        return 0;
    }
    // One row of common-layout pixels, reused for each row, so the extra memory grows with the
    // width alone.
    std::vector<uint32_t> scratch;
    try {
        scratch.resize(w);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (uint32_t y = 0; y < h; ++y) {
        UnpackPixels(source.format, scratch.data(), source.PixelAddress(0, static_cast<int>(y)), w);
        PackPixels(destination.format, destination.PixelAddress(0, static_cast<int>(y)), scratch.data(), w);
    }
    return 0;
}

// Except at equal size, all averaging is done on 8-bit channels in A8R8G8B8, so palette and 16-bit
// sources are expanded first. An 8-bit destination of another, non-empty size ends in -1, because
// the final ConvertImage cannot produce indices.
int ResizeImage(Image& destination, const Image& source) {
    if (destination.width == source.width && destination.height == source.height)
        return ConvertImage(destination, source);
    Image p;
    if (MakeArgb(p, source.width, source.height) != 0 || ConvertImage(p, source) != 0) return -1;

    const bool sixteen = destination.format == FormatR5G6B5 || destination.format == FormatX1R5G5B5;
    // Quick path for exact halving. A one-pixel side does not qualify, since 1 / 2 is 0 and the
    // destination side is not.
    if (sixteen && IsPowerOfTwo(p.width) && IsPowerOfTwo(p.height) && destination.width == p.width / 2 &&
        destination.height == p.height / 2) {
        const bool r565 = destination.format == FormatR5G6B5;
        for (uint32_t y = 0; y < destination.height; ++y) {
            const uint32_t* row0 = ArgbRow(p, 2 * y);
            const uint32_t* row1 = ArgbRow(p, 2 * y + 1);
            uint8_t* out = destination.PixelAddress(0, static_cast<int>(y));
            for (uint32_t x = 0; x < destination.width; ++x) {
                // Each byte is divided by 4 before adding, so four of them reach at most 4 * 63 =
                // 252 and cannot carry into the next channel. The mask removes bits shifted in
                // from the byte above. White stays white, as 252 >> 3 = 31 and 252 >> 2 = 63.
                const uint32_t s = ((row0[2 * x] >> 2) & 0x3F3F3F3F) + ((row0[2 * x + 1] >> 2) & 0x3F3F3F3F) +
                                   ((row1[2 * x] >> 2) & 0x3F3F3F3F) + ((row1[2 * x + 1] >> 2) & 0x3F3F3F3F);
                const uint32_t v = r565 ? ((s >> 8) & 0xF800) | ((s >> 5) & 0x07E0) | ((s >> 3) & 0x001F)
                                        : ((s >> 9) & 0x7C00) | ((s >> 6) & 0x03E0) | ((s >> 3) & 0x001F);
                WriteValue(out + 2 * x, 16, v);
            }
        }
        return 0;
    }
    // Must come before BoxSpans, which divides by these lengths. An empty destination counts as
    // success.
    if (destination.width == 0 || destination.height == 0) return 0;

    // The width is reduced first, into r at the source height; q then receives the final height.
    // Filtering each axis separately needs far fewer reads than summing the whole box for each
    // pixel, though r is already truncated to bytes.
    Image r, q;
    if (MakeArgb(r, destination.width, source.height) != 0 || MakeArgb(q, destination.width, destination.height) != 0)
        return -1;
    std::vector<Span> across, down;
    std::vector<float> sums;
    try {
        across = BoxSpans(source.width, destination.width);
        down = BoxSpans(source.height, destination.height);
        sums.resize(static_cast<size_t>(destination.width) * 4);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Horizontal pass, pixel by pixel along each row.
    for (uint32_t y = 0; y < source.height; ++y) {
        const uint32_t* in = ArgbRow(p, y);
        uint32_t* out = ArgbRow(r, y);
        for (uint32_t x = 0; x < destination.width; ++x) {
            const Span& span = across[x];
            float sum[4] = {0, 0, 0, 0};
            for (size_t i = 0; i < span.weights.size(); ++i)
                if (span.weights[i] > 0.0f) AddWeighted(sum, span.weights[i], in[span.first + i]);
            out[x] = AverageOf(sum, span.total);
        }
    }
    // Vertical pass: whole rows are added with each weight (the same sums, in the same
    // order, as going down each column).
    for (uint32_t y = 0; y < destination.height; ++y) {
        const Span& span = down[y];
        // The sums are shared by all output rows, so they are cleared before each one.
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (size_t i = 0; i < span.weights.size(); ++i) {
            const float weight = span.weights[i];
            if (!(weight > 0.0f)) continue;
            const uint32_t* in = ArgbRow(r, span.first + static_cast<uint32_t>(i));
            for (uint32_t x = 0; x < destination.width; ++x) {
                float (&sum)[4] = *reinterpret_cast<float (*)[4]>(&sums[static_cast<size_t>(x) * 4]);
                AddWeighted(sum, weight, in[x]);
            }
        }
        uint32_t* out = ArgbRow(q, y);
        for (uint32_t x = 0; x < destination.width; ++x)
            out[x] = AverageOf(*reinterpret_cast<const float (*)[4]>(&sums[static_cast<size_t>(x) * 4]), down[y].total);
    }
    // The averaged picture gets the destination's own layout here, with the usual truncation.
    return ConvertImage(destination, q);
}

// Levels are filled in order, the largest normally first. A null list is accepted when count is 0
// or less.
int GenerateMips(const Image& source, Image* const* levels, int count) {
    if (count <= 0) return 0;
    if (!levels) return -1;
    // The whole list is checked before any pixel is written; a single format is required because
    // later levels are averaged straight from the packed pixels of earlier ones.
    for (int i = 0; i < count; ++i)
        if (!levels[i] || !(levels[i]->format == levels[0]->format)) return -1;
    const PixelFormat& levelFormat = levels[0]->format;
    const bool fastSource = source.format == FormatA8R8G8B8 || source.format == FormatX8R8G8B8 ||
                            source.format == FormatR8G8B8 || source.format == FormatB8G8R8;
    const uint32_t bits = levelFormat.bitsPerPixel;
    // Otherwise, for example with a palette source or 24-bit levels, each level is resized from
    // the source itself and not from the level above.
    if (!fastSource || (bits != 16 && bits != 32)) {
        for (int i = 0; i < count; ++i)
            if (ResizeImage(*levels[i], source) != 0) return -1;
        return 0;
    }
    Image& first = *levels[0];
    // A full-size 16-bit first level is diffused to hide the banding that truncation would cause.
    // When the sizes differ, ResizeImage is used and no error is diffused.
    if (first.width == source.width && first.height == source.height) {
        if (bits == 32) {
            if (ConvertImage(first, source) != 0) return -1;
        } else if (DiffuseInto16(first, source) != 0) {
            return -1;
        }
    } else if (ResizeImage(first, source) != 0) {
        return -1;
    }
    for (int i = 1; i < count; ++i) {
        Image& level = *levels[i];
        const Image& above = *levels[i - 1];
        // Once a side has reached 1 the test fails: going from 8x1 to 4x1, 1 / 2 is 0 but the
        // level's height is 1. ResizeImage then handles that step.
        if (level.width == above.width / 2 && level.height == above.height / 2) {
            if (bits == 16) Average16(level, above);
            else Average32(level, above);
        } else if (ResizeImage(level, above) != 0) {
            return -1;
        }
    }
    return 0;
}

}  // namespace zep
