// Extruded 3D glyph meshes from TrueType outlines (FreeType), as .3PX parts.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "tools/make3px/px_writer.h"
#include "tools/makefont/outline_triangulator.h"

namespace zep::makefont {

struct MeshOptions {
    float emSize = 10.0f;     // scene units per em
    float depth = 1.5f;       // extrusion, scene units
    int curveSteps = 4;       // line segments per curve piece
    std::string material = "font";
};

struct GlyphMesh {
    make3px::PxPart part;
    float xMin = 0, xMax = 0;  // ink extent along x, scene units
    bool empty = true;         // no outline (a blank)
};

// The glyph outline of `code` flattened into closed contours in scene units (x right,
// y up), without repeated closing points. No contours for a blank. Empty on success,
// otherwise why the glyph could not be read.
std::string GlyphOutline(FT_Face face, unsigned long code, const MeshOptions& options, std::vector<Contour>& contours);

// Meshes the glyph of `code` (a Unicode code point) in the face's outline space:
// x right, up along z, the front face at y = 0 looking towards +y, extruded to
// y = -depth. Triangles and normals follow the scenes' convention (as make3px writes
// them). Empty on success, otherwise why the glyph could not be meshed.
std::string MeshGlyph(FT_Face face, unsigned long code, const MeshOptions& options, GlyphMesh& out);

}  // namespace zep::makefont
