// Math library: the documented example values and the identities callers rely on.
#include <gtest/gtest.h>

#include <cmath>

#include "math/math.h"

using namespace zep;

namespace {
constexpr float kEps = 1e-4f;

void ExpectQuat(const Quat& q, const Quat& e) {
    EXPECT_NEAR(q.w, e.w, kEps);
    EXPECT_NEAR(q.x, e.x, kEps);
    EXPECT_NEAR(q.y, e.y, kEps);
    EXPECT_NEAR(q.z, e.z, kEps);
}

void ExpectMatrix(const Matrix4& a, const Matrix4& e) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], e.m[r][c], kEps) << r << "," << c;
}

Quat Unit(Quat q) {
    const float n = std::sqrt(QuatDot(q, q));
    return QuatScale(q, 1.0f / n);
}

const Quat kSamples[] = {
    {1, 0, 0, 0},
    QuatFromAxisAngle(1.5707964f, {0, 0, 1}),
    QuatFromAxisAngle(3.1415927f, {1, 0, 0}),
    QuatFromAxisAngle(-2.5f, {0, 1, 0}),
    Unit({0.3f, -0.5f, 0.7f, 0.2f}),
    Unit({-0.1f, 0.9f, 0.1f, -0.4f}),  // negative w and a trace below zero
};
}  // namespace

TEST(Math, QuarterTurnAboutZTurnsXOntoY) {
    const Matrix3 r = QuatToRotation(QuatFromAxisAngle(1.5707964f, {0, 0, 1}));
    EXPECT_NEAR(r.m[0][0], 0, kEps);
    EXPECT_NEAR(r.m[0][1], 1, kEps);
    EXPECT_NEAR(r.m[0][2], 0, kEps);
    EXPECT_NEAR(r.m[1][0], -1, kEps);  // and y onto -x
}

TEST(Math, QuatMultiplyIdentityAndOrder) {
    for (const Quat& q : kSamples) {
        ExpectQuat(QuatMultiply(kIdentityQuat, q), q);
        ExpectQuat(QuatMultiply(q, kIdentityQuat), q);
    }
    // i * j = k, j * i = -k: the product is not commutative.
    ExpectQuat(QuatMultiply({0, 1, 0, 0}, {0, 0, 1, 0}), {0, 0, 0, 1});
    ExpectQuat(QuatMultiply({0, 0, 1, 0}, {0, 1, 0, 0}), {0, 0, 0, -1});
}

TEST(Math, Slerp) {
    for (const Quat& q : kSamples)
        for (float f : {0.0f, 0.3f, 1.0f}) ExpectQuat(Slerp(q, q, f), q);

    struct Row {
        Quat q0, q1;
        float f;
        Quat expected;
    } rows[] = {
        {{1, 0, 0, 0}, {0, 0, 0, 1}, 0.5f, {0.70710677f, 0, 0, 0.70710677f}},
        {{1, 0, 0, 0}, {0, 0, 0, 1}, 0.0f, {1, 0, 0, 0}},
        {{1, 0, 0, 0}, {0, 0, 0, 1}, 1.0f, {0, 0, 0, 1}},
        // No shorter-arc flip: towards -q the result is q itself.
        {{1, 0, 0, 0}, {-1, 0, 0, 0}, 0.5f, {1, 0, 0, 0}},
        // cos < 0 takes the long way round (135 degrees of quaternion angle, halved).
        {{1, 0, 0, 0}, {-0.70710677f, 0, 0, 0.70710677f}, 0.5f, {0.38268343f, 0, 0, 0.92387953f}},
    };
    for (const Row& r : rows) ExpectQuat(Slerp(r.q0, r.q1, r.f), r.expected);
}

TEST(Math, QuatFromRowsGivesTheConjugate) {
    ExpectQuat(QuatFromRows({0, 0, 1}, {0, 1, 0}, {1, 0, 0}), {1, 0, 0, 0});
    for (const Quat& q : kSamples) {
        const Matrix3 r = QuatToRotation(q);
        // QuatFromRows takes the rows in reverse order: a = row 2, b = row 1, c = row 0.
        const Quat got = QuatFromRows({r.m[2][0], r.m[2][1], r.m[2][2]}, {r.m[1][0], r.m[1][1], r.m[1][2]},
                                      {r.m[0][0], r.m[0][1], r.m[0][2]});
        Quat conj = {q.w, -q.x, -q.y, -q.z};
        if (QuatDot(got, conj) < 0) conj = QuatScale(conj, -1);  // q and -q are one rotation
        ExpectQuat(got, conj);
    }
}

TEST(Math, ViewMatrixInvertsThePlacement) {
    const Vec3 positions[] = {{0, 0, 0}, {1, -2, 3}, {100, 5, -40}};
    for (const Quat& q : kSamples)
        for (const Vec3& p : positions) {
            ExpectMatrix(MatrixMultiply(ViewMatrix(p, q), MatrixFromPositionRotation(p, q)), kIdentityMatrix);
            ExpectMatrix(MatrixMultiply(MatrixFromPositionRotation(p, q), ViewMatrix(p, q)), kIdentityMatrix);
        }
}

TEST(Math, MatricesAreRowVectorsWithTranslationInRowThree) {
    const Quat quarterZ = QuatFromAxisAngle(1.5707964f, {0, 0, 1});
    const Matrix4 rotate = MatrixFromPositionRotation({0, 0, 0}, quarterZ);
    const Matrix4 move = MatrixFromPositionRotationScale({10, 0, 0}, kIdentityQuat, 2.0f);
    // rotate x move: rotate first, then scale by 2 and move.
    Vec3 pts[2] = {{1, 0, 0}, {0, 0, 1}};
    TransformPoints(MatrixMultiply(rotate, move), pts, pts, 2);
    EXPECT_NEAR(pts[0].x, 10, kEps);
    EXPECT_NEAR(pts[0].y, 2, kEps);
    EXPECT_NEAR(pts[1].x, 10, kEps);
    EXPECT_NEAR(pts[1].z, 2, kEps);
    EXPECT_EQ(move.m[3][0], 10);
    EXPECT_EQ(move.m[0][3], 0);
    EXPECT_EQ(move.m[3][3], 1);
}

TEST(Math, PerspectiveMatrix) {
    const Matrix4 p = PerspectiveMatrix(90, 0.75f, 1, 100);
    Matrix4 e = {};
    e.m[0][0] = 1;
    e.m[1][1] = 1.3333333f;
    e.m[2][2] = 1.010101f;
    e.m[2][3] = 1;
    e.m[3][2] = -1.010101f;
    ExpectMatrix(p, e);
    // A point on the near plane lands at depth 0, one on the far plane at 1.
    Vec3 pts[2] = {{0, 0, 1}, {0, 0, 100}};
    TransformPoints(p, pts, pts, 2);
    EXPECT_NEAR(pts[0].z, 0, kEps);
    EXPECT_NEAR(pts[1].z, 1, kEps);
}

TEST(Math, VectorsAndFrames) {
    EXPECT_FLOAT_EQ(Length({3, 4, 12}), 13);
    Vec3 v = {0, 3, 4};
    Normalize(v);
    EXPECT_FLOAT_EQ(v.y, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    Vec3 zero = kZeroVec3;
    Normalize(zero);
    EXPECT_EQ(zero.x, 0);  // no NaNs out of a zero vector
    Vec3 a = {1, 0, 0};
    a = Cross(a, Vec3{0, 1, 0});
    EXPECT_FLOAT_EQ(a.z, 1);

    struct Row {
        Vec3 d;
    } rows[] = {{{0, 0, 5}}, {{1, 2, 3}}, {{0, 1, 0}}, {{0, -3, 0}}, {{0, 0, 0}}};
    for (const Row& r : rows) {
        Vec3 d = r.d, up, side;
        FrameFromDirection(d, up, side);
        EXPECT_NEAR(Length(side), 1, kEps);
        EXPECT_NEAR(Length(up), 1, kEps);
        if (Length(r.d) > 0) {
            EXPECT_NEAR(Length(d), 1, kEps);
        }
        EXPECT_FALSE(std::isnan(up.x) || std::isnan(side.x));
    }
    Vec3 d = {0, 0, 2}, up, side;
    FrameFromDirection(d, up, side);  // side = d x (0,1,0) = (-1,0,0); up = d x side = (0,-1,0)
    EXPECT_NEAR(side.x, -1, kEps);
    EXPECT_NEAR(up.y, -1, kEps);
}

TEST(Math, PlanesAndBounds) {
    Plane pl = {0, 0, 2, -4};
    PlaneNormalize(pl);
    EXPECT_FLOAT_EQ(pl.c, 1);
    EXPECT_FLOAT_EQ(pl.d, -2);
    EXPECT_FLOAT_EQ(PlaneDistance(pl, {7, 7, 5}), 3);
    Plane flat = {0, 0, 0, 1};
    PlaneNormalize(flat);
    EXPECT_EQ(flat.d, 1);

    Bounds b = {{3.4028235e38f, 3.4028235e38f, 3.4028235e38f}, {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f}};
    BoundsExtend(b, {1, -2, 3});
    EXPECT_EQ(b.min.x, 1);
    EXPECT_EQ(b.max.x, 1);
    EXPECT_EQ(b.min.y, -2);
    EXPECT_EQ(b.max.z, 3);
    BoundsExtend(b, {-1, 5, 3});
    EXPECT_EQ(b.min.x, -1);
    EXPECT_EQ(b.max.x, 1);
    EXPECT_EQ(b.max.y, 5);
}
