// Natural cubic spline curves through 3D points, and a path giving a moving frame.
#include "scene/spline.h"

#include <cmath>

namespace zep {

namespace {
Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Mul(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr float kThird = 0.33333334f;
}  // namespace

// The size is read before the move empties `points`: members are initialised in declaration order,
// and n_ is declared ahead of a_.
SplineCurve::SplineCurve(std::vector<Vec3> points, std::vector<float> knots)
    : n_(static_cast<int>(points.size()) - 1), knots_(std::move(knots)), a_(std::move(points)) {
    const int n = n_;
    if (n < 1) return;
    std::vector<float> h(n), l(n + 1), mu(n + 1);
    std::vector<Vec3> alpha(n + 1, kZeroVec3), z(n + 1, kZeroVec3);
    for (int i = 0; i < n; ++i) h[i] = knots_[i + 1] - knots_[i];
    for (int i = 1; i < n; ++i) {
        const float span = knots_[i + 1] - knots_[i - 1];
        // Divided through, alpha is three times the change of slope at knot i. Knots 0, 1, 2 with
        // values 0, 1, 0 give 0 - 2 + 0 = -2, so alpha[1] is -6.
        const Vec3 num = Add(Sub(Mul(a_[i + 1], h[i - 1]), Mul(a_[i], span)), Mul(a_[i - 1], h[i]));
        alpha[i] = Mul(num, 3.0f / (h[i] * h[i - 1]));
    }
    l[0] = 1;
    mu[0] = 0;
    // Forward sweep of the tridiagonal system for c_. The first row (l 1, mu 0, z 0) fixes c_[0]
    // at zero. In the example l[1] is 4 and z[1] is -1.5.
    for (int i = 1; i < n; ++i) {
        l[i] = 2 * (knots_[i + 1] - knots_[i - 1]) - h[i - 1] * mu[i - 1];
        mu[i] = h[i] / l[i];
        z[i] = Mul(Sub(alpha[i], Mul(z[i - 1], h[i - 1])), 1.0f / l[i]);
    }
    b_.assign(n, kZeroVec3);
    d_.assign(n, kZeroVec3);
    // The extra entry c_[n] stays zero, which is the natural condition at the far end.
    c_.assign(n + 1, kZeroVec3);
    // Runs backwards because c_[j] needs c_[j + 1]. The example ends with c_[1] = -1.5, b_[0] =
    // 1.5 and d_[0] = -0.5, so piece 0 reaches 1.5 - 0.5 = 1 at its end.
    for (int j = n - 1; j >= 0; --j) {
        c_[j] = Sub(z[j], Mul(c_[j + 1], mu[j]));
        b_[j] = Sub(Mul(Sub(a_[j + 1], a_[j]), 1.0f / h[j]), Mul(Add(c_[j + 1], Mul(c_[j], 2)), h[j] * kThird));
        d_[j] = Mul(Sub(c_[j + 1], c_[j]), 1.0f / (3 * h[j]));
    }
}

// Clamps t to the knot range. An inner knot belongs to the piece it starts: with knots 0, 1, 3, t
// = 1 gives piece 1 at s = 0, and t = 3 or more gives piece 1 at s = 2.
int SplineCurve::Piece(float t, float& s) const {
    if (t <= knots_[0]) {
        s = 0;
        return 0;
    }
    if (t >= knots_[n_]) {
        s = knots_[n_] - knots_[n_ - 1];
        return n_ - 1;
    }
    int i = 0;
    while (i < n_ - 1 && !(t < knots_[i + 1])) ++i;
    s = t - knots_[i];
    return i;
}

Vec3& SplineCurve::Position(float t, Vec3& out) const {
    float s;
    const int i = Piece(t, s);
    out = Add(a_[i], Mul(Add(b_[i], Mul(Add(c_[i], Mul(d_[i], s)), s)), s));
    return out;
}

// Beyond the knots this keeps the slope of the nearest end, although Position stands still there.
Vec3& SplineCurve::FirstDerivative(float t, Vec3& out) const {
    float s;
    const int i = Piece(t, s);
    out = Add(b_[i], Mul(Add(Mul(c_[i], 2), Mul(d_[i], 3 * s)), s));
    return out;
}

Vec3& SplineCurve::SecondDerivative(float t, Vec3& out) const {
    float s;
    const int i = Piece(t, s);
    out = Add(Mul(c_[i], 2), Mul(d_[i], 6 * s));
    return out;
}

Vec3& SplineCurve::ThirdDerivative(float t, Vec3& out) const {
    float s;
    const int i = Piece(t, s);
    out = Mul(d_[i], 6);
    return out;
}

int SplinePath::Build(int count, const Vec3* points, const float* knots) {
    // The old curve goes first, so a failed Build leaves the path empty.
    Destroy();
    if (count < 2 || !points || !knots) return -1;
    for (int i = 0; i + 1 < count; ++i)
        if (!(knots[i + 1] > knots[i])) return -1;  // a zero or negative span divides by zero
    curve_ = std::make_unique<SplineCurve>(std::vector<Vec3>(points, points + count),
                                           std::vector<float>(knots, knots + count));
    return 0;
}

void SplinePath::Destroy() { curve_.reset(); }

void SplinePath::Frame(float t, Vec3& position, Vec3& tangent, Vec3& normal, Vec3& binormal) const {
    if (!curve_) {
        position = kZeroVec3;
        tangent = {0, 0, 1};
        normal = {0, 1, 0};
        binormal = {1, 0, 0};
        return;
    }
    Vec3 T, A;
    curve_->Position(t, position);
    curve_->FirstDerivative(t, T);
    curve_->SecondDerivative(t, A);
    // Removes from A its part along T without a division. T = (2, 0, 0) and A = (1, 3, 0) give (4,
    // 12, 0) - (4, 0, 0) = (0, 12, 0).
    Vec3 N = Sub(Mul(A, Dot(T, T)), Mul(T, Dot(T, A)));
    tangent = T;
    Normalize(tangent);
    const float tt = Dot(T, T);
    // N is A's part across T scaled by |T|^2; compare its size against |A| |T|^2 so the
    // test does not depend on the curve's units.
    const float scale = Length(A) * tt;
    if (Length(N) <= 1e-5f * scale || scale == 0.0f || Length(tangent) == 0.0f) {
        Vec3 d = tangent, up, side;
        FrameFromDirection(d, up, side);
        N = up;
    }
    Normalize(N);
    normal = N;
    binormal = Cross(tangent, normal);
}

}  // namespace zep
