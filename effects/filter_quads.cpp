// Screen-space quads and command words of the post filters.
#include "effects/filter_quads.h"

#include "demosys/command_checks.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "render/display.h"

namespace zep {

const uint16_t kQuadIndices[6] = {0, 2, 1, 0, 3, 2};

void MakeQuad(gfx::ScreenVertex (&v)[4], float x0, float y0, float x1, float y1, float z,
              uint32_t diffuse0, uint32_t diffuse1) {
    v[0] = {x0, y0, z, 1.0f, diffuse0, 0.0f, 0.0f};
    v[1] = {x1, y0, z, 1.0f, diffuse1, 1.0f, 0.0f};
    v[2] = {x1, y1, z, 1.0f, diffuse0, 1.0f, 1.0f};
    v[3] = {x0, y1, z, 1.0f, diffuse1, 0.0f, 1.0f};
}

void DrawQuad(const gfx::ScreenVertex (&v)[4], const uint16_t (&indices)[6]) {
    gfx::Device* device = GetDevice();
    if (!device) return;
    device->SetVertexShader(gfx::FVF_SCREEN);
    device->DrawIndexedPrimitiveUP(gfx::PT_TRIANGLELIST, 0, 4, 2, indices, gfx::FMT_INDEX16, v,
                                   sizeof(gfx::ScreenVertex));
}

int32_t ScaleTo255(float x) {
    const float scaled = x * 255.0f;
    if (std::isnan(scaled)) return 0;
    if (scaled >= 2147483520.0f) return INT_MAX;
    if (scaled <= -2147483520.0f) return INT_MIN;
    return static_cast<int32_t>(scaled);
}

uint32_t PackArgb(int32_t a, int32_t r, int32_t g, int32_t b) {
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
           (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

int SplitWords(const char* text, char (*words)[kFilterWordSize], int max) {
    int count = 0;
    const char* p = text ? text : "";
    while (*p && count < max) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t') ++p;
        size_t length = static_cast<size_t>(p - start);
        if (length > kFilterWordSize - 1) length = kFilterWordSize - 1;
        std::memcpy(words[count], start, length);
        words[count][length] = '\0';
        ++count;
    }
    return count;
}

float WordFloat(const char (*words)[kFilterWordSize], int count, int index, const char* effectName) {
    if (index >= count) return 0.0f;
    return CommandReal(effectName, words[0], words[index]);
}

}  // namespace zep
