// Tests of the geometry of the water, pirulas and hair effects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "effects/greetings_effect.h"
#include "effects/hair_effect.h"
#include "effects/pirulas_effect.h"

namespace zep {
namespace {

// Checks the vertices, indices, angles and light positions that the water, pirulas and hair
// builders compute, without opening a display. The tests hand the builders plain arrays, plus a
// time or an angle where one matters, and compare chosen elements with values worked out by hand.
// Phases, speeds and time come in from the caller, so results repeat exactly; only the seeding
// test depends on the state of std::rand.
constexpr float kPi = 3.14159265f;

// Seeding twice with the same value replays the sequence: the first two numbers are drawn by hand,
// then the seeder must use them as phase and speed of vertex 0, in that order.
TEST(Water, OscillatorsComeFromRandInOrderAndSpanTheirRanges) {
    std::vector<float> phases(kWaterVertexCount), speeds(kWaterVertexCount);
    std::srand(7);
    const int first = std::rand() & 0x7FFF, second = std::rand() & 0x7FFF;
    std::srand(7);
    SeedWaterOscillators(phases.data(), speeds.data());
    EXPECT_FLOAT_EQ(phases[0], static_cast<float>(first) * 0.000095876945f);
    EXPECT_FLOAT_EQ(speeds[0], static_cast<float>(second) * 0.000036622212f + 1.8f);
    // The mask tops out at 32767, so a phase reaches 32767 * 0.000095876945, about 3.1416, and a
    // speed 1.8 + 32767 * 0.000036622212, about 3.0.
    for (int n = 0; n < kWaterVertexCount; ++n) {
        ASSERT_GE(phases[n], 0.0f);
        ASSERT_LE(phases[n], 3.1416f);
        ASSERT_GE(speeds[n], 1.8f);
        ASSERT_LE(speeds[n], 3.0001f);
    }
}

// The expected slopes fit 0.15 * (1.5 + 0.25 * s), s being the sine at the point: -1 gives 0.1875,
// 0 gives 0.225, 1 gives 0.2625.
TEST(Water, NormalsFollowTheWaveHeights) {
    std::vector<float> phases(kWaterVertexCount), speeds(kWaterVertexCount, 2.0f);
    std::vector<MeshVertex> v(kWaterVertexCount);
    // Point 101 (row 1, column 1) at its lowest, point 102 at its highest, at t = 0.
    phases[101] = -kPi / 2;
    phases[102] = kPi / 2;
    BuildWaterVertices(phases.data(), speeds.data(), 0.0f, v.data());
    struct Row {
        int n;
        float slopeX, slopeZ;
    };
    const float mid = 1.5f * 0.15f;  // height 0
    // With 100 points to a row, point 5 is on the first row and has no z slope, and point 300
    // starts row 3 and has no x slope.
    for (const Row& r : {Row{0, 0, 0}, Row{5, mid, 0}, Row{300, 0, mid}, Row{101, 0.1875f, 0.1875f},
                         Row{102, 0.2625f, 0.2625f}}) {
        // The normal is (slopeX, 1, slopeZ) brought to unit length.
        const float len = std::sqrt(r.slopeX * r.slopeX + 1 + r.slopeZ * r.slopeZ);
        EXPECT_NEAR(v[r.n].nx, r.slopeX / len, 1e-6f) << r.n;
        EXPECT_NEAR(v[r.n].ny, 1 / len, 1e-6f) << r.n;
        EXPECT_NEAR(v[r.n].nz, r.slopeZ / len, 1e-6f) << r.n;
    }
    // Vertex 0 keeps (0, 1, 0) whatever the time.
    for (float t : {0.3f, 5.0f, 100.0f}) {
        BuildWaterVertices(phases.data(), speeds.data(), t, v.data());
        EXPECT_EQ(v[0].nx, 0.0f);
        EXPECT_EQ(v[0].ny, 1.0f);
        EXPECT_EQ(v[0].nz, 0.0f);
    }
    // The grid is flat; texture repeats about ten times across it.
    EXPECT_FLOAT_EQ(v[9999].x, 0.04f * 49);
    // Column or row 99 lies at 0.04 * (99 - 50) = 1.96, while 0 lies at -2, so the grid is not
    // quite symmetric.
    EXPECT_FLOAT_EQ(v[9999].z, 0.04f * 49);
    EXPECT_FLOAT_EQ(v[0].x, -2.0f);
    EXPECT_EQ(v[4321].y, -0.15f);
    EXPECT_EQ(v[4321].diffuse, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(v[9999].u, 9.9f);
    EXPECT_FLOAT_EQ(v[9999].v, 9.9f);
}

TEST(Water, IndicesCoverEveryGridSquare) {
    std::vector<uint16_t> idx(kWaterIndexCount);
    BuildWaterIndices(idx.data());
    // 100 x 100 points enclose 99 x 99 squares of two triangles each.
    EXPECT_EQ(kWaterTriangleCount, 19602);
    const uint16_t firstSix[] = {0, 1, 100, 1, 101, 100};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(idx[i], firstSix[i]);
    // Last square: w = 100 * 98 + 98.
    const uint16_t lastSix[] = {9898, 9899, 9998, 9899, 9999, 9998};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(idx[kWaterIndexCount - 6 + i], lastSix[i]);
}

TEST(Water, LightBobsBetweenZeroAndFour) {
    struct Row {
        float t, y;
    };
    // These rows fit y = 2 + 2 * sin(t).
    for (const Row& r : {Row{0, 2}, Row{kPi / 2, 4}, Row{3 * kPi / 2, 0}, Row{kPi, 2}}) {
        const Vec3 p = WaterLightPosition(r.t);
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_NEAR(p.y, r.y, 1e-5f) << r.t;
        EXPECT_EQ(p.z, 0.0f);
    }
}

TEST(Pirulas, BeamsCoincideAtZeroAndTurnByTheirFactors) {
    MeshVertex first[3];
    BuildPirulaBeam(PirulaAngle(0, 0.0f), first);
    for (int k = 0; k < kPirulaBeamCount; ++k) {
        EXPECT_FLOAT_EQ(PirulaAngle(k, 0.0f), 0.7f);
        MeshVertex beam[3];
        BuildPirulaBeam(PirulaAngle(k, 0.0f), beam);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(beam[i].x, first[i].x);
            EXPECT_EQ(beam[i].y, first[i].y);
            EXPECT_EQ(beam[i].z, first[i].z);
        }
    }
    struct Row {
        int beam;
        float theta;
    };
    // At t = 2 the angle is 0.7 + 2 * factor, so these rows pin factors of 0.5, -0.5, 1.5, 0.75
    // and -0.5.
    for (const Row& r : {Row{0, 1.7f}, Row{1, -0.3f}, Row{3, 3.7f}, Row{9, 2.2f}, Row{18, -0.3f}})
        EXPECT_NEAR(PirulaAngle(r.beam, 2.0f), r.theta, 1e-6f) << r.beam;
}

TEST(Pirulas, BeamRunsFromAnArcAroundTheEyeToAFarTip) {
    const float theta = -0.3f;
    MeshVertex v[3];
    BuildPirulaBeam(theta, v);
    EXPECT_EQ(v[0].x, 0.0f);
    EXPECT_EQ(v[0].y, 2.0f);
    EXPECT_FLOAT_EQ(v[0].z, 20 + std::sin(theta));
    EXPECT_FLOAT_EQ(v[1].x, 2 * std::cos(theta));
    EXPECT_FLOAT_EQ(v[1].y, 2 * std::sin(theta));
    // The near edge spans one radian on a circle of radius 2.
    EXPECT_FLOAT_EQ(v[2].x, 2 * std::cos(theta + 1));
    EXPECT_FLOAT_EQ(v[2].y, 2 * std::sin(theta + 1));
    EXPECT_EQ(v[1].z, 0.0f);  // the near edge lies in the eye's plane
    EXPECT_EQ(v[2].z, 0.0f);
    EXPECT_EQ(v[0].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(v[1].diffuse, 0xFF333333u);
    EXPECT_EQ(v[2].diffuse, 0xFF333333u);
    EXPECT_EQ(v[1].v, 1.0f);
    EXPECT_EQ(v[2].u, 1.0f);
    EXPECT_EQ(v[2].nx, 1.0f);
    EXPECT_EQ(v[0].nz, 1.0f);
}

TEST(Hair, TriangleLiesAtDepthTen) {
    MeshVertex v[3];
    uint16_t idx[3];
    BuildHairTriangle(v, idx);
    const float corners[3][2] = {{0, 0}, {0, 10}, {10, 10}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v[i].x, corners[i][0]);
        EXPECT_EQ(v[i].y, corners[i][1]);
        EXPECT_EQ(v[i].z, 10.0f);
        EXPECT_EQ(v[i].diffuse, 0xFFFFFFFFu);
    }
    // The indices swap the last two corners, which reverses the winding.
    EXPECT_EQ(idx[0], 0);
    EXPECT_EQ(idx[1], 2);
    EXPECT_EQ(idx[2], 1);
}

}  // namespace
}  // namespace zep
