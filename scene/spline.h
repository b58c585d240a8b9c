// Natural cubic spline curves through 3D points, and a path giving a moving frame.
#pragma once
#include <memory>
#include <vector>

#include "math/math.h"

namespace zep {

// n cubic pieces through n + 1 points at strictly increasing knots; zero second
// derivative at both ends. Outside the knot range the curve holds its end points.
class SplineCurve {
public:
    // Takes the arrays (count entries each, count >= 2).
    SplineCurve(std::vector<Vec3> points, std::vector<float> knots);
    virtual ~SplineCurve() = default;
    virtual Vec3& Position(float t, Vec3& out) const;
    virtual Vec3& FirstDerivative(float t, Vec3& out) const;
    virtual Vec3& SecondDerivative(float t, Vec3& out) const;
    virtual Vec3& ThirdDerivative(float t, Vec3& out) const;

    int SegmentCount() const { return n_; }

private:
    // Piece index and the offset s into it.
    int Piece(float t, float& s) const;

    int n_ = 0;
    std::vector<float> knots_;
    std::vector<Vec3> a_, b_, c_, d_;
};

class SplinePath {
public:
    // Builds a natural spline with count - 1 pieces from copies of the arrays. 0, or -1
    // for fewer than two points or knots that do not increase strictly.
    int Build(int count, const Vec3* points, const float* knots);
    void Destroy();
    bool Built() const { return curve_ != nullptr; }
    const SplineCurve* Curve() const { return curve_.get(); }

    // Position and moving frame at t. Where the second derivative has no part across the
    // tangent (straight stretches, the ends) the normal falls back to a direction
    // perpendicular to the tangent (FrameFromDirection), so the frame stays orthonormal.
    void Frame(float t, Vec3& position, Vec3& tangent, Vec3& normal, Vec3& binormal) const;

private:
    std::unique_ptr<SplineCurve> curve_;
};

}  // namespace zep
