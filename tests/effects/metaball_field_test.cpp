// Tests of the metaball field and its marching-tetrahedra polygoniser.
#include "effects/metaball_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace zep {
namespace {

// A field of its own per test (the grid is 1 MiB), zeroed, with the corner table.
std::unique_ptr<MetaballField> MakeField() {
    auto field = std::make_unique<MetaballField>();
    *field = MetaballField{};
    BuildCornerOffsets(*field);
    return field;
}

struct Recorder {
    std::vector<int> batches;
    std::vector<MeshVertex> vertices;
};

void Record(IsoBatch& batch, void* context) {
    auto* r = static_cast<Recorder*>(context);
    r->batches.push_back(batch.count);
    r->vertices.insert(r->vertices.end(), batch.vertices, batch.vertices + batch.count);
    batch.count = 0;
}

struct BatchRig {
    Recorder recorder;
    std::vector<MeshVertex> block = std::vector<MeshVertex>(IsoBatch::kCapacity);
    IsoBatch batch;
    BatchRig() {
        batch.vertices = block.data();
        batch.flush = &Record;
        batch.context = &recorder;
    }
};

TEST(MetaballField, BallsStartWhereTheMotionSaysAndStayInTheirRange) {
    auto field = MakeField();
    MoveBalls(*field, 0.0f);
    EXPECT_FLOAT_EQ(field->balls[0].x, 32.0f);
    EXPECT_FLOAT_EQ(field->balls[0].y, 41.0f);
    EXPECT_FLOAT_EQ(field->balls[0].z, 32.0f);
    // Odd balls run the other way: ball 1 at -t equals the formula with u = -t.
    MoveBalls(*field, 2.0f);
    EXPECT_FLOAT_EQ(field->balls[1].x, static_cast<float>(9.0 * std::sin(3.12 + 0.7f * -2.0f) + 32.0));
    for (float t = 0.0f; t < 60.0f; t += 0.37f) {
        MoveBalls(*field, t);
        for (const Vec3& p : field->balls)
            for (float c : {p.x, p.y, p.z}) {
                EXPECT_GE(c, 23.0f);
                EXPECT_LE(c, 41.0f);
            }
    }
}

TEST(MetaballField, BallFieldPeaksSevenStepsOnAndSkipsZeroDistance) {
    auto field = MakeField();
    MoveBalls(*field, 0.0f);  // ball 0 sits exactly on grid point (32, 41, 32)
    AddBallField(*field, 0);
    EXPECT_EQ(field->grid[GridIndex(39, 48, 39)], 0.0f);  // distance 0 receives nothing
    EXPECT_FLOAT_EQ(field->grid[GridIndex(40, 48, 39)], 1.0f);
    EXPECT_FLOAT_EQ(field->grid[GridIndex(39, 47, 39)], 1.0f);
    EXPECT_FLOAT_EQ(field->grid[GridIndex(39, 48, 38)], 1.0f);
    EXPECT_FLOAT_EQ(field->grid[GridIndex(32, 41, 32)], 1.0f / 147.0f);  // box corner
    EXPECT_EQ(field->grid[GridIndex(46, 48, 39)], 0.0f);  // just past the 14-point box
    EXPECT_EQ(field->grid[GridIndex(31, 48, 39)], 0.0f);
}

// A 15^3 block of samples (cube corners plus the normals' extra step) all set to `inside`.
void FillBlock(MetaballField& f, int x0, int y0, int z0, float value) {
    for (int z = z0; z <= z0 + 15; ++z)
        for (int y = y0; y <= y0 + 15; ++y)
            for (int x = x0; x <= x0 + 15; ++x) f.grid[GridIndex(x, y, z)] = value;
}

TEST(MetaballField, UniformCubesProduceNothing) {
    for (float value : {0.0f, 0.05f, 0.5f}) {
        auto field = MakeField();
        field->isoLevel = 0.1f;
        FillBlock(*field, 10, 10, 10, value);
        BatchRig rig;
        PolygoniseBox(*field, 10, 10, 10, rig.batch);
        EXPECT_EQ(rig.batch.count, 0) << value;
    }
}

// One sample differs from the rest at the first corner of the box, so that only the
// box's first cube changes: its six tetrahedra emit in table order.
TEST(MetaballField, SingleCornerCubeEmitsTheTableInOrder) {
    const float s = MetaballField::kStep;
    struct Case {
        float corner, rest;  // corner 0's value and every other sample's
        float f;             // where the edge vertices fall along the edges from corner 0
    };
    for (const Case& c : {Case{0.0f, 1.0f, 0.1f}, Case{1.0f, 0.0f, 0.9f}, Case{0.1f, 1.0f, 0.0f}}) {
        auto field = MakeField();
        field->isoLevel = 0.1f;
        FillBlock(*field, 20, 20, 20, c.rest);
        field->grid[GridIndex(20, 20, 20)] = c.corner;
        BatchRig rig;
        PolygoniseBox(*field, 20, 20, 20, rig.batch);
        // Tetrahedra (0,2,4,5) and (0,1,2,5) hold corner 0, each as its first corner:
        // triangles (E01, E02, E03) -> the edges towards corners 2, 4, 5 and 1, 2, 5.
        const Vec3 toward[6] = {{0, 0, s}, {s, 0, 0}, {s, s, 0}, {0, s, 0}, {0, 0, s}, {s, s, 0}};
        ASSERT_EQ(rig.batch.count, 6) << c.corner;
        const float w = (20 - 32) * s;
        for (int i = 0; i < 6; ++i) {
            const MeshVertex& v = rig.block[i];
            EXPECT_NEAR(v.x, w + c.f * toward[i].x, 1e-6f) << i;
            EXPECT_NEAR(v.y, w + c.f * toward[i].y, 1e-6f) << i;
            EXPECT_NEAR(v.z, w + c.f * toward[i].z, 1e-6f) << i;
        }
    }
}

// Corner 2 sits in five tetrahedra at three different places, so this pins the rows of
// cases 1, 2 and 4 and the order in which the six tetrahedra are walked.
TEST(MetaballField, CornerTwoWalksEveryTetrahedronHoldingIt) {
    auto field = MakeField();
    field->isoLevel = 0.1f;
    FillBlock(*field, 20, 20, 20, 1.0f);
    field->grid[GridIndex(20, 20, 21)] = 0.0f;  // corner 2 of the first cube
    BatchRig rig;
    PolygoniseBox(*field, 20, 20, 20, rig.batch);
    const int expected[] = {0, 5, 4,  4, 5, 6,  5, 6, 7,  3, 5, 7,  0, 1, 5,  1, 5, 3};
    ASSERT_GE(rig.batch.count, 18);
    const MetaballField& f = *field;
    const float w = (20 - 32) * MetaballField::kStep;
    for (int i = 0; i < 18; ++i) {
        const Vec3& a = f.cornerOffsets[2];
        const Vec3& b = f.cornerOffsets[expected[i]];
        EXPECT_NEAR(rig.block[i].x, w + a.x + 0.1f * (b.x - a.x), 1e-6f) << i;
        EXPECT_NEAR(rig.block[i].y, w + a.y + 0.1f * (b.y - a.y), 1e-6f) << i;
        EXPECT_NEAR(rig.block[i].z, w + a.z + 0.1f * (b.z - a.z), 1e-6f) << i;
    }
}

TEST(MetaballField, NormalsPointTowardsIncreasingField) {
    auto field = MakeField();
    field->isoLevel = 0.1f;
    // A ramp along x: the field grows with x, so every normal is +x.
    for (int z = 0; z < 40; ++z)
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) field->grid[GridIndex(x, y, z)] = 0.01f * static_cast<float>(x);
    BatchRig rig;
    PolygoniseBox(*field, 5, 5, 5, rig.batch);
    if (rig.batch.count) rig.batch.flush(rig.batch, rig.batch.context);
    ASSERT_GT(rig.recorder.vertices.size(), 0u);
    for (const MeshVertex& v : rig.recorder.vertices) {
        EXPECT_NEAR(v.nx, 1.0f, 1e-5f);
        EXPECT_NEAR(v.x, (10 - 32) * MetaballField::kStep, 1e-5f);  // level 0.1 at x = 10
    }
}

TEST(MetaballField, FramesFlushInBatchesOfAtMost999AndLeaveTheGridEmpty) {
    auto field = MakeField();
    BatchRig rig;
    for (float t : {0.0f, 1.3f, 7.7f, 21.0f}) {
        rig.recorder.batches.clear();
        PolygoniseFrame(*field, t, rig.batch);
        ASSERT_FALSE(rig.recorder.batches.empty());
        EXPECT_EQ(rig.batch.count, 0);
        for (size_t i = 0; i < rig.recorder.batches.size(); ++i) {
            const int n = rig.recorder.batches[i];
            EXPECT_LE(n, 999);
            EXPECT_EQ(n % 3, 0);
            // Flushed before a cube once 964 are reached; only the last may be smaller.
            if (i + 1 < rig.recorder.batches.size()) {
                EXPECT_GE(n, 964);
            }
        }
        for (float v : field->grid) ASSERT_EQ(v, 0.0f) << t;
    }
}

TEST(MetaballField, SingleBallGivesASphereOfRadiusRootTen) {
    auto field = MakeField();
    field->balls[0] = {30.3f, 28.6f, 31.2f};
    AddBallField(*field, 0);
    field->isoLevel = 0.1f;
    BatchRig rig;
    PolygoniseBox(*field, 30, 28, 31, rig.batch);
    if (rig.batch.count) rig.batch.flush(rig.batch, rig.batch.context);
    ASSERT_GT(rig.recorder.vertices.size(), 100u);
    const float s = MetaballField::kStep;
    const Vec3 peak = {(30.3f + 7 - 32) * s, (28.6f + 7 - 32) * s, (31.2f + 7 - 32) * s};
    // Linear interpolation of 1/d^2 between samples puts vertices a little outside the
    // true sphere; on average they sit at sqrt(10) grid steps.
    double sum = 0;
    for (const MeshVertex& v : rig.recorder.vertices) {
        const float r = std::sqrt((v.x - peak.x) * (v.x - peak.x) + (v.y - peak.y) * (v.y - peak.y) +
                                  (v.z - peak.z) * (v.z - peak.z));
        EXPECT_NEAR(r / s, std::sqrt(10.0f), 0.35f);
        sum += r / s;
    }
    EXPECT_NEAR(sum / static_cast<double>(rig.recorder.vertices.size()), std::sqrt(10.0), 0.1);
}

// A frame polygonises every ball's box in full, so where boxes overlap the surface
// comes out once per box: the frame's vertices are the sum of the boxes' vertices.
TEST(MetaballField, OverlappingBoxesEmitTheSharedSurfaceOncePerBox) {
    const float t = 4.0f;
    auto field = MakeField();
    BatchRig frame;
    PolygoniseFrame(*field, t, frame.batch);
    size_t perBox = 0;
    MoveBalls(*field, t);
    for (int a = 0; a < MetaballField::kBallCount; ++a) AddBallField(*field, a);
    field->isoLevel = 0.1f;
    for (const Vec3& p : field->balls) {
        BatchRig box;
        PolygoniseBox(*field, int(p.x), int(p.y), int(p.z), box.batch);
        if (box.batch.count) box.batch.flush(box.batch, box.batch.context);
        perBox += box.recorder.vertices.size();
    }
    EXPECT_EQ(frame.recorder.vertices.size(), perBox);
    // At t = 4 the boxes of balls 0 and 3 overlap.
    const Vec3 a = field->balls[0], b = field->balls[3];
    EXPECT_LT(std::fabs(float(int(a.x) - int(b.x))), 14.0f);
    EXPECT_LT(std::fabs(float(int(a.y) - int(b.y))), 14.0f);
    EXPECT_LT(std::fabs(float(int(a.z) - int(b.z))), 14.0f);
}

}  // namespace
}  // namespace zep
