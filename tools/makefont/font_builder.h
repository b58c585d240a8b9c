// A whole font scene: one extruded glyph object per wanted Latin-1 character.
#pragma once
#include <string>
#include <vector>

#include "tools/make3px/px_writer.h"
#include "tools/makefont/glyph_mesher.h"

namespace zep::makefont {

// The characters a font scene holds: printable ASCII except the lower-case letters
// (scene names are stored upper case, so those could never be found) and the printable
// Latin-1 characters from 0xA1 on, which cover English, Spanish and Catalan.
bool WantedCode(unsigned code);

// Meshes every wanted character of the font at `fontPath`. Each glyph's mesh keeps the
// outline's coordinates and its object's rest position moves the left ink edge onto the
// origin, so once placed the glyph's largest x is its width (the layout's advance).
// Empty on success, otherwise why the font cannot be read; each character the font
// cannot give is left out and named in `missing`, one line each.
std::string BuildFont(const std::string& fontPath, const MeshOptions& options, make3px::PxScene& out,
                      std::vector<std::string>& missing);
// The same with the missing characters among the problems, one per line: empty when
// every wanted character was built.
std::string BuildFont(const std::string& fontPath, const MeshOptions& options, make3px::PxScene& out);

}  // namespace zep::makefont
