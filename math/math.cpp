// Vectors, quaternions, 4x4 matrices, planes and boxes for the 3D code (float32).
#include "math/math.h"

#include <cmath>

namespace zep {

float Length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

void Normalize(Vec3& v) {
    const float len = Length(v);
    if (len == 0.0f) return;  // a zero vector has no direction; keep it rather than make NaNs
    const float inv = 1.0f / len;
    v.x *= inv;
    v.y *= inv;
    v.z *= inv;
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void FrameFromDirection(Vec3& d, Vec3& up, Vec3& side) {
    Normalize(d);
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) {
        side = {1, 0, 0};
        up = {0, 1, 0};
        return;
    }
    side = Cross(d, Vec3{0, 1, 0});
    if (Length(side) < 1e-6f) side = Cross(d, Vec3{0, 0, 1});  // d runs along the y axis
    Normalize(side);
    up = Cross(d, side);
}

Quat QuatFromAxisAngle(float angle, const Vec3& axis) {
    const float s = std::sin(angle * 0.5f);
    return {std::cos(angle * 0.5f), s * axis.x, s * axis.y, s * axis.z};
}

Quat QuatMultiply(const Quat& a, const Quat& b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
            a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x};
}

float QuatDot(const Quat& a, const Quat& b) { return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z; }

Quat QuatScale(const Quat& q, float s) { return {q.w * s, q.x * s, q.y * s, q.z * s}; }

Quat QuatAdd(const Quat& a, const Quat& b) { return {a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z}; }

Quat Slerp(const Quat& q0, const Quat& q1, float f) {
    const float cosT = QuatDot(q0, q1);
    const float sinT = std::sqrt(std::fabs(1.0f - cosT * cosT));
    if (std::fabs(sinT) < 0.001f) return q0;
    const float theta = std::atan2(sinT, cosT);
    const float a = std::sin((1.0f - f) * theta) / sinT;
    const float b = std::sin(f * theta) / sinT;
    return QuatAdd(QuatScale(q0, a), QuatScale(q1, b));
}

Matrix3 QuatToRotation(const Quat& q) {
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    Matrix3 r;
    r.m[0][0] = 1 - 2 * (y * y + z * z);
    r.m[0][1] = 2 * (x * y + w * z);
    r.m[0][2] = 2 * (x * z - w * y);
    r.m[1][0] = 2 * (x * y - w * z);
    r.m[1][1] = 1 - 2 * (x * x + z * z);
    r.m[1][2] = 2 * (y * z + w * x);
    r.m[2][0] = 2 * (x * z + w * y);
    r.m[2][1] = 2 * (y * z - w * x);
    r.m[2][2] = 1 - 2 * (x * x + y * y);
    return r;
}

Quat QuatFromRows(const Vec3& a, const Vec3& b, const Vec3& c) {
    const float m[3][3] = {{c.x, c.y, c.z}, {b.x, b.y, b.z}, {a.x, a.y, a.z}};
    const float t = m[0][0] + m[1][1] + m[2][2];
    Quat q;
    if (t > 0.0f) {
        const float s = std::sqrt(t + 1.0f);
        const float h = 0.5f / s;
        q.w = s * 0.5f;
        q.x = (m[2][1] - m[1][2]) * h;
        q.y = (m[0][2] - m[2][0]) * h;
        q.z = (m[1][0] - m[0][1]) * h;
        return q;
    }
    int i = 0;
    if (m[1][1] > m[0][0]) i = 1;
    if (m[2][2] > m[i][i]) i = 2;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const float s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
    const float h = 0.5f / s;
    float v[3];
    v[i] = s * 0.5f;
    v[j] = (m[i][j] + m[j][i]) * h;
    v[k] = (m[i][k] + m[k][i]) * h;
    q.w = (m[k][j] - m[j][k]) * h;
    q.x = v[0];
    q.y = v[1];
    q.z = v[2];
    return q;
}

Matrix4 MatrixFromPositionRotation(const Vec3& p, const Quat& q) {
    return MatrixFromPositionRotationScale(p, q, 1.0f);
}

Matrix4 MatrixFromPositionRotationScale(const Vec3& p, const Quat& q, float s) {
    const Matrix3 r = QuatToRotation(q);
    Matrix4 out;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) out.m[row][col] = r.m[row][col] * s;
        out.m[row][3] = 0.0f;
    }
    out.m[3][0] = p.x;
    out.m[3][1] = p.y;
    out.m[3][2] = p.z;
    out.m[3][3] = 1.0f;
    return out;
}

Matrix4 ViewMatrix(const Vec3& p, const Quat& q) {
    const Matrix3 r = QuatToRotation(q);
    Matrix4 out;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) out.m[row][col] = r.m[col][row];
        out.m[row][3] = 0.0f;
    }
    for (int i = 0; i < 3; ++i)
        out.m[3][i] = -(p.x * r.m[i][0] + p.y * r.m[i][1] + p.z * r.m[i][2]);
    out.m[3][3] = 1.0f;
    return out;
}

Matrix4 MatrixMultiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] +
                          a.m[r][3] * b.m[3][c];
    return out;
}

void TransformPoints(const Matrix4& m, const Vec3* in, Vec3* out, int n) {
    for (int i = 0; i < n; ++i) {
        const Vec3 p = in[i];  // copy first: in and out may alias
        const float x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
        const float y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
        const float z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
        const float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
        out[i] = {x / w, y / w, z / w};
    }
}

Matrix4 PerspectiveMatrix(float fov, float aspect, float nearZ, float farZ) {
    Matrix4 out = {};
    const float xs = 1.0f / std::tan(fov * 0.008726646f);
    out.m[0][0] = xs;
    out.m[1][1] = xs / aspect;
    out.m[2][2] = farZ / (farZ - nearZ);
    out.m[2][3] = 1.0f;
    out.m[3][2] = -out.m[2][2] * nearZ;
    return out;
}

float PlaneDistance(const Plane& plane, const Vec3& p) {
    return plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d;
}

void PlaneNormalize(Plane& plane) {
    const float len = std::sqrt(plane.a * plane.a + plane.b * plane.b + plane.c * plane.c);
    if (len == 0.0f) return;
    const float inv = 1.0f / len;
    plane.a *= inv;
    plane.b *= inv;
    plane.c *= inv;
    plane.d *= inv;
}

void BoundsExtend(Bounds& box, const Vec3& p) {
    if (p.x < box.min.x) box.min.x = p.x;
    if (p.y < box.min.y) box.min.y = p.y;
    if (p.z < box.min.z) box.min.z = p.z;
    if (p.x > box.max.x) box.max.x = p.x;
    if (p.y > box.max.y) box.max.y = p.y;
    if (p.z > box.max.z) box.max.z = p.z;
}

}  // namespace zep
