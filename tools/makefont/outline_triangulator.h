// Triangulation of flattened glyph outlines: polygons with holes, non-zero winding.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zep::makefont {

struct Point2 {
    double x, y;
};

using Contour = std::vector<Point2>;

// Triangles covering the region the closed contours enclose under the non-zero winding
// rule, each counter-clockwise, as indices into `vertices`: the contours' points in
// order (contour 0's first, then contour 1's, ...), followed by any points the
// triangulation had to add. Contours may nest to any depth, touch, overlap and hold
// duplicate and collinear points. Empty on success, otherwise why the outline could not
// be triangulated.
std::string TriangulateOutline(const std::vector<Contour>& contours, std::vector<Point2>& vertices,
                               std::vector<uint32_t>& triangles);

// Signed area of a closed contour, positive when counter-clockwise.
double SignedArea(const Contour& contour);

}  // namespace zep::makefont
