// Tests of the tunnel's and the creeper's geometry along their spline paths.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/creeper_effect.h"
#include "effects/path_frame.h"
#include "effects/tunnel_effect.h"

namespace zep {
namespace {

float Distance(const Vec3& a, float x, float y, float z) {
    return std::sqrt((a.x - x) * (a.x - x) + (a.y - y) * (a.y - y) + (a.z - z) * (a.z - z));
}

TEST(Tunnel, CameraLoopsEveryTwelveSecondsAndRestsAtTheLastKnot) {
    SplinePath path;
    ASSERT_EQ(BuildTunnelPath(path), 0);
    struct Row {
        float t;
        Vec3 at;
    };
    for (const Row& r : {Row{0, {0.05f, 0, 0}}, Row{12, {0.05f, 0, 0}}, Row{24, {0.05f, 0, 0}},
                         Row{11.5f, {0.9f, 3, 120}}, Row{11.0f, {0.9f, 3, 120}}, Row{13, {0.1f, 0, 20}}}) {
        Vec3 p;
        Quat q;
        TunnelCamera(path, r.t, p, q);
        EXPECT_NEAR(p.x, r.at.x, 1e-4f) << r.t;
        EXPECT_NEAR(p.y, r.at.y, 1e-4f) << r.t;
        EXPECT_NEAR(p.z, r.at.z, 1e-3f) << r.t;
        EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0f, 1e-4f);
    }
}

TEST(Tunnel, RingsOfRadiusOneFollowThePath) {
    SplinePath path;
    ASSERT_EQ(BuildTunnelPath(path), 0);
    std::vector<MeshVertex> v(kTunnelVertexCount);
    BuildTunnelVertices(path, v.data());
    // Ring 0 is centred on parameter 1, the knot (0.1, 0, 20).
    float cx = 0, cy = 0, cz = 0;
    for (int j = 0; j < 39; ++j) {
        cx += v[j].x / 39;
        cy += v[j].y / 39;
        cz += v[j].z / 39;
        EXPECT_NEAR(Distance({0.1f, 0, 20}, v[j].x, v[j].y, v[j].z), 1.0f, 1e-4f);
    }
    EXPECT_NEAR(cx, 0.1f, 1e-4f);
    EXPECT_NEAR(cy, 0.0f, 1e-4f);
    EXPECT_NEAR(cz, 20.0f, 1e-4f);
    // Vertex 39 closes the ring on vertex 0's place while u jumps back at the seam.
    EXPECT_NEAR(v[39].x, v[0].x, 1e-4f);
    EXPECT_NEAR(v[39].y, v[0].y, 1e-4f);
    EXPECT_NEAR(v[39].z, v[0].z, 1e-4f);
    EXPECT_FLOAT_EQ(v[39].u, 0.975f);
    EXPECT_EQ(v[40].u, 0.0f);
    EXPECT_FLOAT_EQ(v[kTunnelVertexCount - 1].v, 17.375f);
    // From ring 116 on every ring sits at the end of the path.
    for (int i = 116; i < kTunnelRings; ++i)
        for (int j = 0; j < 40; ++j) {
            EXPECT_EQ(v[40 * i + j].x, v[40 * 116 + j].x);
            EXPECT_EQ(v[40 * i + j].z, v[40 * 116 + j].z);
        }
    EXPECT_NE(v[40 * 115].z, v[40 * 116].z);
    EXPECT_EQ(v[1234].nz, 1.0f);
    EXPECT_EQ(v[1234].diffuse, 0xFFFFFFFFu);
}

TEST(Tunnel, IndicesFillTheQuadsThenStayZero) {
    std::vector<uint16_t> idx(kTunnelIndexCount, 0xFFFF);
    BuildTunnelIndices(idx.data());
    const uint16_t first[] = {1, 0, 40, 1, 40, 41};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(idx[i], first[i]);
    // Last quad: ring 138, j = 38 -> n = 5558.
    const uint16_t last[] = {5559, 5558, 5598, 5559, 5598, 5599};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(idx[32520 + i], last[i]);
    for (int i = 32526; i < kTunnelIndexCount; ++i) ASSERT_EQ(idx[i], 0) << i;
}

TEST(Creeper, ParametersSlideAlongThePathAndWrapBeforeTwelve) {
    struct Row {
        int step;
        float x, s;
    };
    for (const Row& r : {Row{0, 0, 0}, Row{127, 0, 2.54f}, Row{0, 10, 5}, Row{127, 10, 7.54f},
                         Row{24, 23, 11.98f}, Row{25, 23, 0.0f}, Row{26, 23, 0.02f}})
        EXPECT_NEAR(CreeperParameter(r.step, r.x), r.s, 1e-5f) << r.step << " " << r.x;
    for (float x = 0; x < 24; x += 0.1f)
        for (int k = 0; k < kCreeperSteps; ++k) ASSERT_LT(CreeperParameter(k, x), 12.0f);
}

TEST(Creeper, RibbonWindsAtRadiusOneQuarterWithItsWidthAlongThePath) {
    SplinePath path;
    ASSERT_EQ(BuildCreeperPath(path), 0);
    MeshVertex v[kRibbonVertexCount];
    float phi = 0.0f;
    BuildRibbon(path, 3.0f, phi, v);
    float expectedPhi = 0.0f;
    for (int k = 0; k < kCreeperSteps; ++k) expectedPhi += 0.05236f;
    EXPECT_EQ(phi, expectedPhi);
    const float reach = std::sqrt(1.25f * 1.25f + 0.02f * 0.02f);
    for (int k = 0; k < kCreeperSteps; k += 9) {
        const PathFrame f = FrameAt(path, CreeperParameter(k, 3.0f));
        const MeshVertex& a = v[2 * k];
        const MeshVertex& b = v[2 * k + 1];
        EXPECT_NEAR(Distance(f.p, a.x, a.y, a.z), reach, 1e-4f) << k;
        EXPECT_NEAR(Distance(f.p, b.x, b.y, b.z), reach, 1e-4f) << k;
        // The pair is 0.04 apart along the tangent.
        EXPECT_NEAR((b.x - a.x) * f.a.x + (b.y - a.y) * f.a.y + (b.z - a.z) * f.a.z, 0.04f, 1e-5f);
        EXPECT_NEAR(a.nx * a.nx + a.ny * a.ny + a.nz * a.nz, 1.0f, 1e-5f);
        EXPECT_NEAR(a.nx, (a.x - f.p.x) / reach, 1e-4f);
    }
    uint16_t idx[3 * kRibbonTriangleCount];
    BuildRibbonIndices(idx);
    const uint16_t first[] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(idx[i], first[i]);
    EXPECT_EQ(idx[3 * kRibbonTriangleCount - 1], 255);
}

}  // namespace
}  // namespace zep
