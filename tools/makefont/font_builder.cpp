// A whole font scene: one extruded glyph object per wanted Latin-1 character.
#include "tools/makefont/font_builder.h"

#include <cstdio>

namespace zep::makefont {

// Walks the 256 Latin-1 codes, meshes each wanted one through FreeType and collects the results as
// scene objects. A font that cannot be opened ends the build, while a character that cannot be
// meshed is noted and passed over.
bool WantedCode(unsigned code) {
    if (code >= 33 && code <= 126) return !(code >= 'a' && code <= 'z');
    return code >= 0xA1 && code <= 0xFF && code != 0xAD;  // 0xAD is the invisible soft hyphen
}

std::string BuildFont(const std::string& fontPath, const MeshOptions& options, make3px::PxScene& out,
                      std::vector<std::string>& missing) {
    // Both outputs are cleared first, so a reused scene keeps nothing from an earlier build.
    out = make3px::PxScene{};
    missing.clear();
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0) return "cannot start FreeType";
    if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(library);
        return "FreeType cannot read it as a font";
    }
    for (unsigned code = 0; code < 256; ++code) {
        if (!WantedCode(code)) continue;
        GlyphMesh glyph;
        const std::string error = MeshGlyph(face, code, options, glyph);
        if (!error.empty()) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", code);
            missing.push_back(std::string("character ") + hex + ": " + error);
            continue;
        }
        // A blank glyph is no failure: it gets neither an object nor a line in `missing`.
        if (glyph.empty) continue;
        make3px::PxObject o;
        // The name is one raw byte, so 0xC9 stays a single byte and not a two-byte UTF-8 sequence.
        o.name = std::string(1, char(code));
        o.parts.push_back(std::move(glyph.part));
        // An ink edge at x = 0.8 gives a position of -0.8, which puts it at 0.
        o.position = {-glyph.xMin, 0, 0};
        out.objects.push_back(std::move(o));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return "";
}

std::string BuildFont(const std::string& fontPath, const MeshOptions& options, make3px::PxScene& out) {
    std::vector<std::string> missing;
    std::string problems = BuildFont(fontPath, options, out, missing);
    if (!problems.empty()) return problems + "\n";
    for (const std::string& m : missing) problems += m + "\n";
    return problems;
}

}  // namespace zep::makefont
