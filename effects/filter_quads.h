// Screen-space quads the post filters draw, and the token reading of their commands.
#pragma once
#include <cstdint>

#include "platform/gfx/device.h"

namespace zep {

// Four corners at once: (x0,y0) (x1,y0) (x1,y1) (x0,y1) with u v 0..1 in the same order.
void MakeQuad(gfx::ScreenVertex (&v)[4], float x0, float y0, float x1, float y1, float z,
              uint32_t diffuse0, uint32_t diffuse1);

// Draws one quad from memory with the transformed format and triangles (0, 2, 1), (0, 3, 2)
// (or the index list given).
void DrawQuad(const gfx::ScreenVertex (&v)[4], const uint16_t (&indices)[6]);
extern const uint16_t kQuadIndices[6];  // 0, 2, 1, 0, 3, 2

// trunc(x * 255) as a colour byte value without undefined conversions: NaN gives 0,
// values outside the int range saturate.
int32_t ScaleTo255(float x);
// (a << 24) | (r << 16) | (g << 8) | b in unsigned arithmetic, as the original's int shifts.
uint32_t PackArgb(int32_t a, int32_t r, int32_t g, int32_t b);

// Splits text at blanks and tabs into at most max words of at most 63 characters each;
// answers the number of words. Words are copied (the text is left as it is).
constexpr int kFilterWordSize = 64;
int SplitWords(const char* text, char (*words)[kFilterWordSize], int max);
// A word as a 32-bit float ("1.5"); 0 when missing. With the effect's name, a word that is
// not a number in full is reported (it still counts as atof reads it).
float WordFloat(const char (*words)[kFilterWordSize], int count, int index, const char* effectName = nullptr);

}  // namespace zep
