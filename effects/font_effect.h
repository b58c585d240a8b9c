// The font effects "FONT00" ... "FONT03": 3D glyphs taken from a scene file.
#pragma once
#include <string>

#include "demosys/effect.h"
#include "math/math.h"
#include "scene/scene.h"

namespace zep {

class FontEffect : public Effect {
public:
    explicit FontEffect(const char* name);
    int Shut() override;
    int Render(float t) override;
    int Command(float t, const char* text) override;

    // Glyph of one character code: its baked mesh (owned by the glyph scene) and box.
    struct Glyph {
        Mesh* mesh = nullptr;
        Vec3 boxMin = kZeroVec3;
        Vec3 boxMax = kZeroVec3;
    };

    // The text layout's advance: the largest x of the glyph, 0 without a mesh.
    float Advance(unsigned char c) const { return glyphs[c].mesh ? glyphs[c].boxMax.x : 0.0f; }
    // Path a LOAD of `name` reads: "data/scenesbin/" + its stem + ".3PX".
    static std::string FontPath(const char* name);
    // Loads the font scene and builds the glyph table. 0 or -1 (after the message).
    int LoadFont(const char* name);

    Scene glyphScene;
    Glyph glyphs[256];
    float separation = 10.0f;
    bool loaded = false;

private:
    void ClearGlyphs();
};

}  // namespace zep
