// The metaball sample grid and its marching-tetrahedra polygoniser.
#include "effects/metaball_field.h"

#include <cmath>

namespace zep {

namespace {

constexpr int kStrideX = 1;
constexpr int kStrideY = MetaballField::kSize;
constexpr int kStrideZ = MetaballField::kSize * MetaballField::kSize;

// The six tetrahedra of a cube; all share the diagonal from corner 2 to corner 5.
constexpr int kTetrahedra[6][4] = {
    {0, 2, 4, 5}, {2, 4, 5, 6}, {2, 5, 6, 7}, {2, 3, 5, 7}, {0, 1, 2, 5}, {1, 2, 3, 5},
};

// Edge-vertex triangles per tetrahedron case h (1..14), as pairs (a, b) of the
// tetrahedron's own corners, three edges a triangle; a case and its complement share a row.
struct TetCase {
    int triangles;
    int8_t edges[2][3][2];
};
constexpr TetCase kCases[16] = {
    {0, {}},
    {1, {{{0, 1}, {0, 2}, {0, 3}}}},                                  // 1
    {1, {{{1, 0}, {1, 3}, {1, 2}}}},                                  // 2
    {2, {{{0, 3}, {0, 2}, {1, 3}}, {{1, 3}, {1, 2}, {0, 2}}}},        // 3
    {1, {{{2, 0}, {2, 1}, {2, 3}}}},                                  // 4
    {2, {{{0, 1}, {2, 3}, {0, 3}}, {{0, 1}, {1, 2}, {2, 3}}}},        // 5
    {2, {{{0, 1}, {1, 3}, {2, 3}}, {{0, 1}, {0, 2}, {2, 3}}}},        // 6
    {1, {{{3, 0}, {3, 2}, {3, 1}}}},                                  // 7
    {1, {{{3, 0}, {3, 2}, {3, 1}}}},                                  // 8
    {2, {{{0, 1}, {1, 3}, {2, 3}}, {{0, 1}, {0, 2}, {2, 3}}}},        // 9
    {2, {{{0, 1}, {2, 3}, {0, 3}}, {{0, 1}, {1, 2}, {2, 3}}}},        // 10
    {1, {{{2, 0}, {2, 1}, {2, 3}}}},                                  // 11
    {2, {{{0, 3}, {0, 2}, {1, 3}}, {{1, 3}, {1, 2}, {0, 2}}}},        // 12
    {1, {{{1, 0}, {1, 3}, {1, 2}}}},                                  // 13
    {1, {{{0, 1}, {0, 2}, {0, 3}}}},                                  // 14
    {0, {}},
};

// Bit (7 - n) of a cube mask is set when corner n is outside (iso level >= value).
inline bool Outside(unsigned mask, int corner) { return (mask >> (7 - corner)) & 1u; }

// The vertex where the surface crosses the edge from cube corner ca to cube corner cb.
void EdgeVertex(const MetaballField& field, int ca, int cb, MeshVertex& out) {
    const float level = field.isoLevel;
    const int ia = field.cubeCorners[ca];
    const int ib = field.cubeCorners[cb];
    const float va = field.grid[ia];
    const float vb = field.grid[ib];
    const float f = (level - va) / (vb - va);
    const Vec3& oa = field.cornerOffsets[ca];
    const Vec3& ob = field.cornerOffsets[cb];
    out.x = oa.x + f * (ob.x - oa.x) + field.cubeOrigin.x;
    out.y = oa.y + f * (ob.y - oa.y) + field.cubeOrigin.y;
    out.z = oa.z + f * (ob.z - oa.z) + field.cubeOrigin.z;
    // Forward differences of the field at the vertex, whose own value is the level.
    const float* g = field.grid;
    float nx = g[ia + kStrideX] + f * (g[ib + kStrideX] - g[ia + kStrideX]) - level;
    float ny = g[ia + kStrideY] + f * (g[ib + kStrideY] - g[ia + kStrideY]) - level;
    float nz = g[ia + kStrideZ] + f * (g[ib + kStrideZ] - g[ia + kStrideZ]) - level;
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    out.nx = nx / length;
    out.ny = ny / length;
    out.nz = nz / length;
}

void PolygoniseTetrahedron(MetaballField& field, const int (&tet)[4], unsigned mask, IsoBatch& batch) {
    const int h = 8 * Outside(mask, tet[3]) + 4 * Outside(mask, tet[2]) + 2 * Outside(mask, tet[1]) +
                  Outside(mask, tet[0]);
    const TetCase& entry = kCases[h];
    for (int t = 0; t < entry.triangles; ++t) {
        for (int e = 0; e < 3; ++e) {
            const int a = entry.edges[t][e][0];
            const int b = entry.edges[t][e][1];
            EdgeVertex(field, tet[a], tet[b], batch.vertices[batch.count++]);
        }
    }
}

// The four outside bits of the corners at grid column x of the cube row (y, z), in the
// order of corners 0..3 (y, y + 1 along y; z, z + 1 along z), as the mask's high nibble.
inline unsigned FaceBits(const float* grid, float level, int index) {
    unsigned bits = 0;
    if (level >= grid[index]) bits |= 8u;                                  // corner 0 / 4
    if (level >= grid[index + kStrideY]) bits |= 4u;                       // corner 1 / 5
    if (level >= grid[index + kStrideZ]) bits |= 2u;                       // corner 2 / 6
    if (level >= grid[index + kStrideY + kStrideZ]) bits |= 1u;            // corner 3 / 7
    return bits;
}

}  // namespace

MetaballField& Metaballs() {
    static MetaballField field{};
    return field;
}

void BuildCornerOffsets(MetaballField& field) {
    const float s = MetaballField::kStep;
    for (int n = 0; n < 8; ++n) {
        field.cornerOffsets[n].x = s * static_cast<float>((n >> 2) & 1);
        field.cornerOffsets[n].y = s * static_cast<float>(n & 1);
        field.cornerOffsets[n].z = s * static_cast<float>((n >> 1) & 1);
    }
}

void MoveBalls(MetaballField& field, float t) {
    for (int a = 0; a < MetaballField::kBallCount; ++a) {
        const float u = (a % 2 == 0 ? 1.0f : -1.0f) * t;
        field.balls[a].x = static_cast<float>(9.0 * std::sin(3.12 * a * a + 0.7f * u) + 32.0);
        field.balls[a].y = static_cast<float>(9.0 * std::cos(0.6f * u + 3.4 * a) + 32.0);
        field.balls[a].z = static_cast<float>(9.0 * std::sin(0.4f * u + 1.13 * a) + 32.0);
    }
}

void AddBallField(MetaballField& field, int ball) {
    const Vec3& p = field.balls[ball];
    const int ix = static_cast<int>(p.x), iy = static_cast<int>(p.y), iz = static_cast<int>(p.z);
    const float fx = p.x - static_cast<float>(ix);
    const float fy = p.y - static_cast<float>(iy);
    const float fz = p.z - static_cast<float>(iz);
    for (int k = 0; k < MetaballField::kBox; ++k) {
        const float dx = static_cast<float>(k - 7) - fx;
        for (int j = 0; j < MetaballField::kBox; ++j) {
            const float dy = static_cast<float>(j - 7) - fy;
            for (int i = 0; i < MetaballField::kBox; ++i) {
                const float dz = static_cast<float>(i - 7) - fz;
                const float d2 = dx * dx + dy * dy + dz * dz;
                if (d2 != 0.0f) field.grid[GridIndex(ix + k, iy + j, iz + i)] += 1.0f / d2;
            }
        }
    }
}

void ClearBallBoxes(MetaballField& field) {
    for (const Vec3& p : field.balls) {
        const int ix = static_cast<int>(p.x), iy = static_cast<int>(p.y), iz = static_cast<int>(p.z);
        for (int z = 0; z < MetaballField::kBox; ++z)
            for (int y = 0; y < MetaballField::kBox; ++y) {
                float* row = &field.grid[GridIndex(ix, iy + y, iz + z)];
                for (int x = 0; x < MetaballField::kBox; ++x) row[x] = 0.0f;
            }
    }
}

void PolygoniseBox(MetaballField& field, int x0, int y0, int z0, IsoBatch& batch) {
    const float level = field.isoLevel;
    const float s = MetaballField::kStep;
    for (int z = z0; z < z0 + MetaballField::kBox; ++z) {
        for (int y = y0; y < y0 + MetaballField::kBox; ++y) {
            int index = GridIndex(x0, y, z);
            unsigned low = FaceBits(field.grid, level, index) << 4;
            for (int x = x0; x < x0 + MetaballField::kBox; ++x, ++index) {
                const unsigned high = FaceBits(field.grid, level, index + kStrideX);
                const unsigned mask = low | high;
                low = high << 4;
                if (mask == 0 || mask == 255) continue;
                if (batch.count >= IsoBatch::kFlushAt) batch.flush(batch, batch.context);
                for (int n = 0; n < 8; ++n)
                    field.cubeCorners[n] = index + ((n >> 2) & 1) * kStrideX + (n & 1) * kStrideY +
                                           ((n >> 1) & 1) * kStrideZ;
                field.cubeOrigin.x = static_cast<float>(x - 32) * s;
                field.cubeOrigin.y = static_cast<float>(y - 32) * s;
                field.cubeOrigin.z = static_cast<float>(z - 32) * s;
                for (const auto& tet : kTetrahedra) PolygoniseTetrahedron(field, tet, mask, batch);
            }
        }
    }
}

void PolygoniseFrame(MetaballField& field, float t, IsoBatch& batch) {
    MoveBalls(field, t);
    for (int a = 0; a < MetaballField::kBallCount; ++a) AddBallField(field, a);
    field.isoLevel = 0.1f;
    for (const Vec3& p : field.balls)
        PolygoniseBox(field, static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(p.z), batch);
    if (batch.count != 0) batch.flush(batch, batch.context);
    ClearBallBoxes(field);
}

}  // namespace zep
