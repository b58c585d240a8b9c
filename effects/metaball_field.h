// The metaball sample grid and its marching-tetrahedra polygoniser.
#pragma once
#include <cstdint>

#include "render/shader_manager.h"
#include "math/math.h"

namespace zep {

// Five moving points, each adding an inverse-square field to a 64^3 grid of samples.
// The grid is all zero between frames: a frame adds the balls, polygonises the boxes
// around them and clears those boxes again.
struct MetaballField {
    static constexpr int kSize = 64;
    static constexpr int kBallCount = 5;
    static constexpr int kBox = 14;          // cubes (and field points) per box edge
    static constexpr float kStep = 0.055f;   // grid step in world units

    float grid[kSize * kSize * kSize];
    Vec3 balls[kBallCount];                  // grid units
    float isoLevel;
    Vec3 cornerOffsets[8];                   // world offsets of the cube corners
    int cubeCorners[8];                      // grid indices of the current cube's corners
    Vec3 cubeOrigin;                         // world position of the current cube's corner 0
};

// The one process-wide field (1 MiB of samples, zero at start).
MetaballField& Metaballs();

// Corner n of a cube lies at (s*b2, s*b0, s*b1): corner 1 one step along y, 2 along z, 4 along x.
void BuildCornerOffsets(MetaballField& field);
// Ball positions at time t (seconds), in grid units; each coordinate stays within [23, 41].
void MoveBalls(MetaballField& field, float t);
// Adds ball a's field to the 14^3 points starting at its truncated position.
void AddBallField(MetaballField& field, int ball);
// Zeroes the 14^3 points starting at each ball's truncated position.
void ClearBallBoxes(MetaballField& field);

inline int GridIndex(int x, int y, int z) { return x + MetaballField::kSize * y + MetaballField::kSize * MetaballField::kSize * z; }

// A fixed block of vertices filled triangle by triangle; `flush` is called to hand the
// filled part on, and must leave `count` at 0.
struct IsoBatch {
    static constexpr int kCapacity = 1000;
    static constexpr int kFlushAt = 964;     // a cube adds at most 36 vertices
    MeshVertex* vertices = nullptr;          // kCapacity entries
    int count = 0;
    void (*flush)(IsoBatch& batch, void* context) = nullptr;
    void* context = nullptr;
};

// Polygonises the 14^3 cubes whose first corners start at grid point (x0, y0, z0),
// z outermost, then y, then x, with the field's current iso level.
void PolygoniseBox(MetaballField& field, int x0, int y0, int z0, IsoBatch& batch);

// One whole frame of the field at time t: balls moved and added, iso level 0.1, every
// ball's box polygonised, the last batch flushed, the boxes cleared.
void PolygoniseFrame(MetaballField& field, float t, IsoBatch& batch);

}  // namespace zep
