// Spline curves: interpolation, natural ends, clamping outside the knots, moving frames.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/spline.h"

using namespace zep;

namespace {
// Builds spline paths from points and rising knot times, then compares positions, derivatives and
// moving frames with values worked out by hand. Build must return 0 before the curve or a frame is
// read. The evaluators write into the vector passed in and also return it, so one scratch vector
// serves many calls. The cases cover exact curves, times outside the knots, straight lines without
// a bend, and input that Build refuses.
constexpr float kEps = 1e-4f;

void ExpectVec(const Vec3& a, const Vec3& e, float eps = kEps) {
    EXPECT_NEAR(a.x, e.x, eps);
    EXPECT_NEAR(a.y, e.y, eps);
    EXPECT_NEAR(a.z, e.z, eps);
}
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}  // namespace

TEST(Spline, ThreePointArch) {
    const Vec3 pts[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    const float knots[] = {0, 1, 2};
    SplinePath path;
    ASSERT_EQ(path.Build(3, pts, knots), 0);
    const SplineCurve& c = *path.Curve();
    Vec3 v;
    ExpectVec(c.Position(1, v), {1, 1, 0});
    ExpectVec(c.Position(0, v), {0, 0, 0});
    ExpectVec(c.Position(2, v), {2, 0, 0});
    ExpectVec(c.SecondDerivative(0, v), {0, 0, 0});
    ExpectVec(c.SecondDerivative(2, v), {0, 0, 0});
    // Symmetric arch: the top is flat, the curve is continuous in its slope at the knot.
    ExpectVec(c.FirstDerivative(1, v), {1, 0, 0});
    // Natural spline through (0,0),(1,1),(2,0): y = 1.5 t - 0.5 t^3 on the first piece.
    ExpectVec(c.Position(0.5f, v), {0.5f, 0.6875f, 0});
    // The third derivative is constant within a piece, -0.5 * 6 = -3 here, and changes sign at the
    // middle knot, so it is read between knots.
    ExpectVec(c.ThirdDerivative(0.5f, v), {0, -3, 0});
}

TEST(Spline, HoldsItsEndsOutsideTheKnots) {
    const Vec3 pts[] = {{1, 2, 3}, {4, 0, 1}, {5, 5, 5}, {0, 1, 0}};
    // The knots start below 0 and are unevenly spaced, so code that takes the point index for the
    // time would fail.
    const float knots[] = {-1, 0.5f, 2, 3};
    SplinePath path;
    ASSERT_EQ(path.Build(4, pts, knots), 0);
    Vec3 v;
    // Time has to be clamped before the cubic is evaluated, since the cube of 1e30 overflows a
    // float.
    for (float t : {-1.0f, -5.0f, -1e30f}) ExpectVec(path.Curve()->Position(t, v), pts[0]);
    for (float t : {3.0f, 7.0f, 1e30f}) ExpectVec(path.Curve()->Position(t, v), pts[3]);
    for (int i = 0; i < 4; ++i) ExpectVec(path.Curve()->Position(knots[i], v), pts[i]);
}

TEST(Spline, StraightLineAtConstantSpeedHasAFallbackFrame) {
    const Vec3 pts[] = {{0, 0, 0}, {2, 4, 0}, {4, 8, 0}, {6, 12, 0}};
    const float knots[] = {0, 1, 2, 3};
    SplinePath path;
    ASSERT_EQ(path.Build(4, pts, knots), 0);
    for (float t : {0.0f, 0.3f, 1.5f, 2.9f, 3.0f}) {
        Vec3 v;
        ExpectVec(path.Curve()->Position(t, v), {2 * t, 4 * t, 0});
        ExpectVec(path.Curve()->FirstDerivative(t, v), {2, 4, 0});
        // With no second derivative the bend gives no direction for the normal, so Frame has to
        // choose one itself.
        ExpectVec(path.Curve()->SecondDerivative(t, v), {0, 0, 0});
        Vec3 p, tan, nrm, bin;
        path.Frame(t, p, tan, nrm, bin);
        EXPECT_NEAR(Length(tan), 1, kEps);
        EXPECT_NEAR(Length(nrm), 1, kEps);  // defined although the curve does not bend
        EXPECT_NEAR(Dot(tan, nrm), 0, kEps);
        EXPECT_NEAR(Length(bin), 1, kEps);
    }
    // Straight up the y axis as well (the fallback must not use y itself).
    const Vec3 up[] = {{0, 0, 0}, {0, 1, 0}};
    const float k2[] = {0, 1};
    // Building again on the same path replaces the earlier curve without a call to Destroy. Two
    // points are the fewest used here.
    ASSERT_EQ(path.Build(2, up, k2), 0);
    Vec3 p, tan, nrm, bin;
    path.Frame(0.5f, p, tan, nrm, bin);
    EXPECT_NEAR(Length(nrm), 1, kEps);
    EXPECT_NEAR(Dot(tan, nrm), 0, kEps);
}

TEST(Spline, FrameOnABendPointsTheNormalInward) {
    const Vec3 pts[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    const float knots[] = {0, 1, 2};
    SplinePath path;
    ASSERT_EQ(path.Build(3, pts, knots), 0);
    Vec3 p, tan, nrm, bin;
    path.Frame(1, p, tan, nrm, bin);
    ExpectVec(tan, {1, 0, 0});
    // The normal follows the second derivative, which is (0, -3, 0) at the top of the arch. The
    // binormal is tangent cross normal, so swapping the two would flip its sign to +1.
    ExpectVec(nrm, {0, -1, 0});  // towards the inside of the arch
    ExpectVec(bin, {0, 0, -1});
}

TEST(Spline, RefusesWhatItCannotBuild) {
    const Vec3 pts[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    // Knots must rise strictly: equal ones give a piece of length 0, which the spline would have
    // to divide by.
    const float repeated[] = {0, 1, 1};
    const float falling[] = {0, 2, 1};
    const float fine[] = {0, 1, 2};
    SplinePath path;
    EXPECT_EQ(path.Build(3, pts, repeated), -1);
    EXPECT_EQ(path.Build(3, pts, falling), -1);
    EXPECT_EQ(path.Build(1, pts, fine), -1);
    EXPECT_FALSE(path.Built());
    // The refusals above leave the path usable, so a valid Build on the same object still
    // succeeds.
    EXPECT_EQ(path.Build(3, pts, fine), 0);
    EXPECT_TRUE(path.Built());
    path.Destroy();
    EXPECT_FALSE(path.Built());
}
