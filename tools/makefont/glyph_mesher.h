// Extruded 3D glyph meshes from TrueType outlines (FreeType), as .3PX parts.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "tools/make3px/px_writer.h"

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

// Meshes the glyph of `code` (a Unicode code point) in the face's outline space:
// x right, up along z, the front face at y = 0 looking towards +y, extruded to
// y = -depth. Triangles and normals follow the scenes' convention (as make3px writes
// them). Empty on success, otherwise why the glyph could not be meshed.
std::string MeshGlyph(FT_Face face, unsigned long code, const MeshOptions& options, GlyphMesh& out);

}  // namespace zep::makefont
