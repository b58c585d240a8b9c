// Extruded 3D glyph meshes from TrueType outlines (FreeType), as .3PX parts.
//
// The outline is flattened into closed polylines, the filled region (non-zero winding,
// so holes and overlapping contours come out right) is triangulated, and the polylines
// are swept back into side walls. Geometry is built in a right-handed y-up frame with
// counter-clockwise outer faces, then mapped into the demo's frame with the same axis
// swap make3px uses, so fonts and converted scenes share one winding convention.
#include "tools/makefont/glyph_mesher.h"

#include "tools/makefont/outline_triangulator.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zep::makefont {

namespace {

using P2 = Point2;

struct Flattener {
    std::vector<Contour> contours;
    P2 last{0, 0};
    int steps = 6;
    double scale = 1;

    P2 Map(const FT_Vector* v) const { return {v->x * scale, v->y * scale}; }
    void Add(const P2& p) {
        Contour& c = contours.back();
        if (!c.empty() && std::fabs(c.back().x - p.x) < 1e-9 && std::fabs(c.back().y - p.y) < 1e-9) return;
        c.push_back(p);
    }
};

int MoveTo(const FT_Vector* to, void* user) {
    auto* f = static_cast<Flattener*>(user);
    f->contours.emplace_back();
    f->last = f->Map(to);
    f->Add(f->last);
    return 0;
}

int LineTo(const FT_Vector* to, void* user) {
    auto* f = static_cast<Flattener*>(user);
    f->last = f->Map(to);
    f->Add(f->last);
    return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* f = static_cast<Flattener*>(user);
    const P2 a = f->last, c = f->Map(control), b = f->Map(to);
    for (int i = 1; i <= f->steps; ++i) {
        const double t = double(i) / f->steps, u = 1 - t;
        f->Add({u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y});
    }
    f->last = b;
    return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* f = static_cast<Flattener*>(user);
    const P2 a = f->last, p = f->Map(c1), q = f->Map(c2), b = f->Map(to);
    for (int i = 1; i <= f->steps; ++i) {
        const double t = double(i) / f->steps, u = 1 - t;
        const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        f->Add({w0 * a.x + w1 * p.x + w2 * q.x + w3 * b.x, w0 * a.y + w1 * p.y + w2 * q.y + w3 * b.y});
    }
    f->last = b;
    return 0;
}

struct Builder {
    make3px::PxPart& part;
    double em;

    // Source frame (right-handed, y up, front towards +z) to the demo's (x, z, y).
    Vec3 Map(double x, double y, double z) const { return {float(x), float(z), float(y)}; }

    uint32_t Vertex(double x, double y, double z, double nx, double ny, double nz) {
        part.positions.push_back(Map(x, y, z));
        part.normals.push_back(Map(nx, ny, nz));
        part.colours.push_back(0xFFFFFFFFu);
        // Planar mapping over the em square, from the top-left (the reader negates v).
        part.u.push_back(float(x / em));
        part.v.push_back(-float(1.0 - y / em));
        return uint32_t(part.positions.size() - 1);
    }

    // Appends a triangle oriented counter-clockwise around `normal` in the source frame.
    void Triangle(uint32_t a, uint32_t b, uint32_t c, const double normal[3]) {
        // Positions are stored mapped; undo the swap to test the source-frame winding.
        auto src = [&](uint32_t i) {
            const Vec3& v = part.positions[i];
            return std::array<double, 3>{v.x, v.z, v.y};
        };
        const auto pa = src(a), pb = src(b), pc = src(c);
        const double e1[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
        const double e2[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const double d = n[0] * normal[0] + n[1] * normal[1] + n[2] * normal[2];
        if (d == 0) return;  // degenerate
        if (d > 0)
            part.indices.insert(part.indices.end(), {a, b, c});
        else
            part.indices.insert(part.indices.end(), {a, c, b});
    }
};

}  // namespace

std::string GlyphOutline(FT_Face face, unsigned long code, const MeshOptions& options, std::vector<Contour>& contours) {
    contours.clear();
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0) return "no glyph";
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) return "cannot load the glyph";
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return "not an outline glyph";
    FT_Outline& outline = face->glyph->outline;
    if (outline.n_points == 0) return "";  // a blank: no geometry

    Flattener f;
    f.steps = options.curveSteps < 1 ? 1 : options.curveSteps;
    f.scale = options.emSize / double(face->units_per_EM);
    FT_Outline_Funcs funcs = {MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    if (FT_Outline_Decompose(&outline, &funcs, &f) != 0) return "cannot read the outline";
    for (Contour& c : f.contours)  // the closing point repeats the first
        if (c.size() > 1 && std::fabs(c.front().x - c.back().x) < 1e-9 && std::fabs(c.front().y - c.back().y) < 1e-9)
            c.pop_back();
    std::erase_if(f.contours, [](const Contour& c) { return c.size() < 3; });
    contours = std::move(f.contours);
    return "";
}

std::string MeshGlyph(FT_Face face, unsigned long code, const MeshOptions& options, GlyphMesh& out) {
    out = GlyphMesh{};
    std::vector<Contour> contours;
    if (std::string error = GlyphOutline(face, code, options, contours); !error.empty()) return error;
    if (contours.empty()) return "";
    FT_Outline& outline = face->glyph->outline;

    std::vector<P2> vertices;
    std::vector<uint32_t> triangles;
    if (std::string error = TriangulateOutline(contours, vertices, triangles); !error.empty()) return error;
    // TrueType fills to the right of each contour's direction, PostScript to the left.
    const bool fillRight = FT_Outline_Get_Orientation(&outline) != FT_ORIENTATION_POSTSCRIPT;

    Builder b{out.part, options.emSize};
    out.part.material = options.material;
    const double front[3] = {0, 0, 1}, back[3] = {0, 0, -1};
    const double depth = options.depth;
    // Front and back caps from the triangulation.
    std::vector<uint32_t> frontIds(vertices.size()), backIds(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        frontIds[i] = b.Vertex(vertices[i].x, vertices[i].y, 0, 0, 0, 1);
        backIds[i] = b.Vertex(vertices[i].x, vertices[i].y, -depth, 0, 0, -1);
    }
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const uint32_t a = triangles[i], c1 = triangles[i + 1], c2 = triangles[i + 2];
        b.Triangle(frontIds[a], frontIds[c1], frontIds[c2], front);
        b.Triangle(backIds[a], backIds[c1], backIds[c2], back);
    }
    // Side walls, one flat quad per outline segment, facing away from the filled side.
    for (const Contour& c : contours)
        for (size_t i = 0; i < c.size(); ++i) {
            const P2 p = c[i], q = c[(i + 1) % c.size()];
            double nx = -(q.y - p.y), ny = q.x - p.x;  // left of the direction
            if (!fillRight) nx = -nx, ny = -ny;
            const double len = std::sqrt(nx * nx + ny * ny);
            if (len < 1e-12) continue;
            nx /= len;
            ny /= len;
            const double n[3] = {nx, ny, 0};
            const uint32_t pf = b.Vertex(p.x, p.y, 0, nx, ny, 0), qf = b.Vertex(q.x, q.y, 0, nx, ny, 0);
            const uint32_t qb = b.Vertex(q.x, q.y, -depth, nx, ny, 0), pb = b.Vertex(p.x, p.y, -depth, nx, ny, 0);
            b.Triangle(pf, qf, qb, n);
            b.Triangle(pf, qb, pb, n);
        }
    if (out.part.indices.empty()) return "";
    out.empty = false;
    out.xMin = out.xMax = out.part.positions[0].x;
    for (const Vec3& v : out.part.positions) {
        out.xMin = std::min(out.xMin, v.x);
        out.xMax = std::max(out.xMax, v.x);
    }
    if (out.part.positions.size() > make3px::kMaxPartVertices)
        return "the glyph needs " + std::to_string(out.part.positions.size()) + " vertices; fewer curve steps would fit";
    return "";
}

}  // namespace zep::makefont
