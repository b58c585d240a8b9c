// Vectors, quaternions, 4x4 matrices, planes and boxes (float32): one vector and one matrix
// type for the graphics device and every layer above it.
#pragma once

namespace zep {

struct Vec3 {
    float x, y, z;
};

// Stored scalar first. A rotation quaternion is of unit length; nothing renormalises it.
struct Quat {
    float w, x, y, z;
};

// Row-major: m[r][c] is element 4r + c. Points are row vectors, p' = p x M; the
// translation is row 3. A x B applies A first, then B. View space is left-handed (+z).
struct Matrix4 {
    float m[4][4];
};

// 3x3 rotation, row-major; row i is the image of the i-th axis.
struct Matrix3 {
    float m[3][3];
};

// Signed distance of p: a*p.x + b*p.y + c*p.z + d.
struct Plane {
    float a, b, c, d;
};

struct Bounds {
    Vec3 min, max;
};

inline constexpr Matrix4 kIdentityMatrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
inline constexpr Quat kIdentityQuat = {1, 0, 0, 0};
inline constexpr Vec3 kZeroVec3 = {0, 0, 0};
// Largest finite float; an empty box runs from +kBoundsInfinity to -kBoundsInfinity.
inline constexpr float kBoundsInfinity = 3.4028235e38f;
inline constexpr Bounds kEmptyBounds = {{kBoundsInfinity, kBoundsInfinity, kBoundsInfinity},
                                        {-kBoundsInfinity, -kBoundsInfinity, -kBoundsInfinity}};

// --- vectors ---
float Length(const Vec3& v);
// Scales v in place to unit length; a zero vector stays zero.
void Normalize(Vec3& v);
Vec3 Cross(const Vec3& a, const Vec3& b);
// Normalises d in place; side = Normalize(d x (0,1,0)); up = d x side. When d is
// parallel to (0,1,0) side falls back to Normalize(d x (0,0,1)); a zero d gives
// side (1,0,0) and up (0,1,0).
void FrameFromDirection(Vec3& d, Vec3& up, Vec3& side);

// --- quaternions ---
// (cos(angle/2), sin(angle/2) * axis); the axis is used as given (unit length expected).
Quat QuatFromAxisAngle(float angle, const Vec3& axis);
// Hamilton product a (x) b.
Quat QuatMultiply(const Quat& a, const Quat& b);
float QuatDot(const Quat& a, const Quat& b);
Quat QuatScale(const Quat& q, float s);
Quat QuatAdd(const Quat& a, const Quat& b);
// No flip to the shorter arc; when the two are (anti)parallel the result is q0.
Quat Slerp(const Quat& q0, const Quat& q1, float f);
Matrix3 QuatToRotation(const Quat& q);
// Quaternion of the 3x3 matrix whose rows are c, b, a (in that order), read in the
// column-vector sense: for the rows of QuatToRotation(q) it yields the conjugate of q.
Quat QuatFromRows(const Vec3& a, const Vec3& b, const Vec3& c);

// --- matrices ---
Matrix4 MatrixFromPositionRotation(const Vec3& p, const Quat& q);
// Uniform scale s applied to the rotation rows.
Matrix4 MatrixFromPositionRotationScale(const Vec3& p, const Quat& q, float s);
// Inverse of MatrixFromPositionRotation(p, q).
Matrix4 ViewMatrix(const Vec3& p, const Quat& q);
Matrix4 MatrixMultiply(const Matrix4& a, const Matrix4& b);
// out[i] = (in[i], 1) x M divided by w'. in and out may be the same array.
void TransformPoints(const Matrix4& m, const Vec3* in, Vec3* out, int n);
// fov: full horizontal angle in degrees; aspect = height / width.
Matrix4 PerspectiveMatrix(float fov, float aspect, float nearZ, float farZ);

// --- planes and boxes ---
float PlaneDistance(const Plane& plane, const Vec3& p);
// Scales all four numbers by 1 / |(a, b, c)|; a plane with a zero normal is left as is.
void PlaneNormalize(Plane& plane);
void BoundsExtend(Bounds& box, const Vec3& p);

}  // namespace zep
