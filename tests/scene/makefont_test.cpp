// makefont: which characters a font scene holds, where glyphs sit, and that their
// triangles face the way converted scenes' do.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scene/scene.h"
#include "tools/make3px/px_writer.h"
#include "tools/make3px/scene_converter.h"
#include "tools/makefont/font_builder.h"

using namespace zep;

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void Read(const make3px::PxScene& px, Scene& scene) {
    std::vector<uint8_t> bytes;
    ASSERT_EQ(make3px::WritePx(px, bytes), "");
    ASSERT_EQ(scene.ReadBytes(bytes.data(), bytes.size()), 0);
}

// The font effect's preparation of one glyph: bake the rest pose, measure.
Bounds Placed(Scene& s, char c) {
    const std::string name(1, c);
    SceneObject* o = s.FindObject(name.c_str());
    Mesh* m = s.FindMesh(name.c_str());
    if (!o || !m) return kEmptyBounds;
    BakeTransform(*m, o->restPosition, o->restRotation);
    return MeshBounds(*m);
}

// Fraction of triangles whose winding, measured in the scene's own coordinates, points
// against their vertices' normals (the convention make3px's output has).
double AgainstNormals(const Mesh& m) {
    size_t against = 0, total = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const MeshVertex& a = m.vertices[m.indices[i]];
        const MeshVertex& b = m.vertices[m.indices[i + 1]];
        const MeshVertex& c = m.vertices[m.indices[i + 2]];
        const Vec3 n = Cross({b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - a.x, c.y - a.y, c.z - a.z});
        const float d = n.x * a.nx + n.y * a.ny + n.z * a.nz;
        if (Length(n) < 1e-6f) continue;
        ++total;
        if (d < 0) ++against;
    }
    return total ? double(against) / double(total) : 0.0;
}

class Makefont : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        font_ = new make3px::PxScene;
        error_ = new std::string(makefont::BuildFont(kFont, makefont::MeshOptions{}, *font_));
    }
    static void TearDownTestSuite() {
        delete font_;
        delete error_;
    }
    static make3px::PxScene* font_;
    static std::string* error_;
};
make3px::PxScene* Makefont::font_ = nullptr;
std::string* Makefont::error_ = nullptr;

}  // namespace

TEST_F(Makefont, HoldsTheCharactersTheTextsNeed) {
    ASSERT_EQ(*error_, "");
    Scene s;
    Read(*font_, s);
    // Spanish and Catalan letters and marks, upper and lower case (Latin-1 bytes keep
    // their case: only a-z are upper-cased by the reader).
    const std::string wanted = "AZ09!?.,:;'\"()-\xC1\xC9\xCD\xD3\xDA\xDC\xD1\xC0\xC8\xD2\xCF\xC7"
                               "\xE1\xE9\xED\xF3\xFA\xFC\xF1\xE0\xE8\xF2\xEF\xE7\xBF\xA1\xB7\xAA\xBA";
    for (char c : wanted) EXPECT_NE(s.FindObject(std::string(1, c).c_str()), nullptr) << int(uint8_t(c));
    for (const SceneObject& o : s.objects) {
        ASSERT_EQ(o.mesh->name.size(), 1u);
        const char c = o.mesh->name[0];
        EXPECT_FALSE(c == ' ' || c == '\xAD');
        EXPECT_EQ(o.mesh->shaderNames[0], "font");
    }
    // Nothing for a-z: such objects would be stored as A-Z and shadow the capitals.
    size_t capitalA = 0;
    for (const SceneObject& o : s.objects) capitalA += o.mesh->name == "A";
    EXPECT_EQ(capitalA, 1u);
    EXPECT_EQ(s.CameraCount(), 0);
}

TEST_F(Makefont, PlacedGlyphsStartAtTheOriginAndAdvanceByTheirWidth) {
    Scene s;
    Read(*font_, s);
    const Bounds a = Placed(s, 'A'), i = Placed(s, 'I'), w = Placed(s, 'W'), c = Placed(s, '\xC7');
    EXPECT_NEAR(a.min.x, 0, 1e-3f);
    EXPECT_NEAR(i.min.x, 0, 1e-3f);
    EXPECT_LT(i.max.x, a.max.x);  // the advance is the ink width
    EXPECT_LT(a.max.x, w.max.x);
    EXPECT_NEAR(a.min.z, 0, 1e-2f);  // on the baseline, up along +z
    EXPECT_NEAR(a.max.z, 7.29f, 0.05f);  // DejaVu's cap height at 10 units per em
    EXPECT_LT(c.min.z, -0.5f);  // the cedilla hangs below the baseline
    EXPECT_NEAR(a.max.y, 0, 1e-3f);  // front face at y = 0, extruded towards -y
    EXPECT_NEAR(a.min.y, -1.5f, 1e-3f);
}

TEST_F(Makefont, GlyphsWindLikeConvertedScenes) {
    Scene font;
    Read(*font_, font);
    for (const char* name : {"A", "O", "B", "\xD1", "&"}) {
        const Mesh* m = font.FindMesh(name);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(AgainstNormals(*m), 1.0) << name;
        bool front = false, back = false;
        for (const MeshVertex& v : m->vertices) {
            front |= v.ny > 0.99f;
            back |= v.ny < -0.99f;
        }
        EXPECT_TRUE(front && back) << name;
    }
    make3px::PxScene px;
    ASSERT_EQ(make3px::ConvertScene(std::string(ZEP_SCENE_FIXTURES) + "/scene_fixture.gltf", {}, px), "");
    Scene scene;
    Read(px, scene);
    EXPECT_EQ(AgainstNormals(*scene.FindMesh("BOX")), 1.0);  // the box, drawn right in the golden picture
}

TEST_F(Makefont, MissingFontIsReported) {
    make3px::PxScene none;
    EXPECT_NE(makefont::BuildFont("/nonexistent/font.ttf", {}, none), "");
    EXPECT_TRUE(none.objects.empty());
}
