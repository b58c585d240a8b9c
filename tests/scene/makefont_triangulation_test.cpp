// makefont's outline triangulation: triangles cover exactly the filled region (non-zero
// winding) of synthetic shapes and real glyphs, none degenerate or inverted.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <string>
#include <vector>

#include "tools/makefont/glyph_mesher.h"
#include "tools/makefont/outline_triangulator.h"

using namespace zep;
using makefont::Contour;
using makefont::Point2;

namespace {

constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

double Cross(const Point2& o, const Point2& a, const Point2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Winding number of the contours around q, counted independently of the triangulator.
int Winding(const std::vector<Contour>& contours, const Point2& q) {
    int w = 0;
    for (const Contour& c : contours)
        for (size_t i = 0; i < c.size(); ++i) {
            const Point2 &a = c[i], &b = c[(i + 1) % c.size()];
            if (a.y <= q.y && b.y > q.y && Cross(a, b, q) > 0) ++w;
            if (a.y > q.y && b.y <= q.y && Cross(a, b, q) < 0) --w;
        }
    return w;
}

Contour Rect(double x0, double y0, double x1, double y1, bool ccw = true) {
    Contour c = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (!ccw) std::reverse(c.begin(), c.end());
    return c;
}

Contour Circle(double cx, double cy, double r, int n, bool ccw) {
    Contour c;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n * (ccw ? 1 : -1);
        c.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return c;
}

// Triangulates and checks: every triangle counter-clockwise and not degenerate, the
// triangles' area equal to `area` (when given) within 0.1 %, and a grid of sample points
// covered once inside the filled region and never outside it.
void ExpectExactCover(const std::vector<Contour>& contours, double area, const std::string& what) {
    SCOPED_TRACE(what);
    std::vector<Point2> vertices;
    std::vector<uint32_t> triangles;
    ASSERT_EQ(makefont::TriangulateOutline(contours, vertices, triangles), "");
    ASSERT_EQ(triangles.size() % 3, 0u);
    ASSERT_FALSE(triangles.empty());
    double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
    for (const Contour& c : contours)
        for (const Point2& p : c) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    const double boxArea = (maxX - minX) * (maxY - minY);
    double sum = 0;
    size_t bad = 0;
    for (size_t i = 0; i < triangles.size(); i += 3) {
        for (size_t k = 0; k < 3; ++k) ASSERT_LT(triangles[i + k], vertices.size());
        const double a = Cross(vertices[triangles[i]], vertices[triangles[i + 1]], vertices[triangles[i + 2]]) / 2;
        if (!(a > 1e-12 * boxArea)) ++bad;
        sum += a;
    }
    EXPECT_EQ(bad, 0u) << "degenerate or inverted triangles";
    if (area > 0) {
        EXPECT_NEAR(sum, area, area * 1e-3);
    }
    // Off-grid steps, so samples practically never fall on an edge.
    size_t wrong = 0, inside = 0;
    const int n = 97;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const Point2 q{minX + (maxX - minX) * (i + 0.5123) / n, minY + (maxY - minY) * (j + 0.4871) / n};
            int covered = 0;
            for (size_t t = 0; t < triangles.size(); t += 3) {
                const Point2 &a = vertices[triangles[t]], &b = vertices[triangles[t + 1]], &c = vertices[triangles[t + 2]];
                covered += Cross(a, b, q) > 0 && Cross(b, c, q) > 0 && Cross(c, a, q) > 0;
            }
            const int expected = Winding(contours, q) != 0 ? 1 : 0;
            inside += expected;
            wrong += covered != expected;
        }
    EXPECT_EQ(wrong, 0u) << "of " << n * n << " samples, " << inside << " inside";
}

}  // namespace

TEST(MakefontTriangulation, CoversSyntheticShapesExactly) {
    const Contour ring64Out = Circle(0, 0, 5, 64, true), ring64In = Circle(0, 0, 3, 64, false);
    const double ringArea = std::fabs(makefont::SignedArea(ring64Out)) - std::fabs(makefont::SignedArea(ring64In));
    // Clockwise like TrueType outlines, with a duplicate point and collinear runs.
    const Contour ell = {{0, 0}, {0, 10}, {2, 10}, {2, 2}, {2, 2}, {4, 2}, {6, 2}, {6, 1}, {6, 0}, {3, 0}};
    const Contour e = {{0, 0}, {6, 0}, {6, 1}, {1, 1}, {1, 4}, {5, 4}, {5, 5}, {1, 5}, {1, 8}, {6, 8}, {6, 9}, {0, 9}};
    struct Case {
        const char* what;
        std::vector<Contour> contours;
        double area;
    } cases[] = {
        {"square", {Rect(0, 0, 4, 4)}, 16},
        {"square, clockwise", {Rect(0, 0, 4, 4, false)}, 16},
        {"square with a square hole", {Rect(0, 0, 4, 4), Rect(1, 1, 3, 3, false)}, 12},
        {"hole sharing the outline's right edge line", {Rect(0, 0, 4, 4), Rect(1, 1, 4, 3, false)}, 10},
        {"two holes side by side", {Rect(0, 0, 9, 4), Rect(1, 1, 4, 3, false), Rect(5, 1, 8, 3, false)}, 24},
        {"island in a hole", {Rect(0, 0, 10, 10), Rect(2, 2, 8, 8, false), Rect(4, 4, 6, 6)}, 100 - 36 + 4},
        {"O-like ring", {ring64Out, ring64In}, ringArea},
        {"concave L with duplicate and collinear points", {ell}, 2 * 10 + 4 * 2},
        {"concave E", {e}, 6 * 9 - 2 * 5 * 3 - 1},
        {"overlapping squares", {Rect(0, 0, 4, 4), Rect(2, 2, 6, 6)}, 28},
        {"square drawn twice over", {Rect(0, 0, 4, 4), Rect(0, 0, 4, 4)}, 16},
        {"cross of two bars", {Rect(0, 2, 6, 4), Rect(2, 0, 4, 6)}, 20},
        {"contours crossing where they touch", {Rect(0, 0, 4, 4), {{4, 0}, {5, 5}, {0, 4}, {2, 2}}}, 20},
    };
    for (const Case& c : cases) ExpectExactCover(c.contours, c.area, c.what);
}

TEST(MakefontTriangulation, CoversRealGlyphsExactly) {
    FT_Library library;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, kBoldFont, 0, &face), 0);
    // A, B, O, 8 hold holes, % islands, Ñ and é separate accents; Ç's cedilla overlaps the C.
    for (unsigned long code : {0x41ul, 0x42ul, 0x4Ful, 0x38ul, 0x25ul, 0xD1ul, 0xE9ul, 0x26ul, 0x40ul, 0xC7ul}) {
        std::vector<Contour> contours;
        ASSERT_EQ(makefont::GlyphOutline(face, code, makefont::MeshOptions{}, contours), "") << code;
        ASSERT_FALSE(contours.empty()) << code;
        // Outline area for contours that do not overlap: the signed areas add up, holes
        // winding against their outlines.
        double area = 0;
        for (const Contour& c : contours) area += makefont::SignedArea(c);
        ExpectExactCover(contours, code == 0xC7 ? 0 : std::fabs(area), "U+" + std::to_string(code));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
