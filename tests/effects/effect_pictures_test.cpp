// Pictures of the procedural effects on the OpenGL device against golden images.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "demosys/effect.h"
#include "platform/gfx/device.h"
#include "render/state_cache.h"
#include "tests/effects/effect_rig.h"

namespace zep::fxtest {
namespace {

// Pictures on the OpenGL device, compared with the references. Regenerate them with
//   ZEP_UPDATE_GOLDEN=1 ctest --test-dir <build> -R EffectPictures
// and look at every changed file before committing it.
using EffectPictures = GlEffectTest;

TEST_F(EffectPictures, ProceduralEffectsMatchTheirReferences) {
    struct Row {
        const char* effect;
        float t;
        const char* golden;
        bool lightingLeftOn = false;  // as another part of the frame may leave it
    };
    const Row rows[] = {
        {"ISOSURFACE", 0.0f, "isosurface_t0"}, {"ISOSURFACE", 3.7f, "isosurface_t3.7"},
        {"TUNEL", 0.5f, "tunnel_t0.5"},        {"TUNEL", 6.25f, "tunnel_t6.25"},
        {"ENREDADERA", 0.0f, "creeper_t0"},    {"ENREDADERA", 13.0f, "creeper_t13"},
        // The water never switches lighting on itself: unlit it is the plain texture at
        // every time; under lighting left on, its normals and the bobbing light show.
        {"GREETINGS", 0.0f, "water_t0"},       {"GREETINGS", 0.3f, "water_lit_t0.3", true},
        {"GREETINGS", 2.0f, "water_lit_t2", true},
        {"PIRULAS", 0.0f, "pirulas_t0"},       {"PIRULAS", 4.0f, "pirulas_t4"},
        {"PELOS", 0.0f, "hair_t0"},            {"PELOS", 30.0f, "hair_t0"},  // the time is not used
    };
    std::srand(1);  // the water's oscillators come from rand()
    for (const Row& r : rows) {
        Effect* e = FindEffect(r.effect);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->Load(), 0) << r.effect;
        e->Start(0.0f);
        SetRenderStateCached(gfx::RS_LIGHTING, r.lightingLeftOn ? 1u : 0u);
        EXPECT_EQ(Frame(*e, r.t, 0xFF101010u), 1);
        EXPECT_TRUE(MatchesGolden(Picture(), r.golden)) << r.golden;
        e->Shut();
        if (std::strcmp(r.effect, "GREETINGS") == 0) std::srand(1);
    }
}

}  // namespace
}  // namespace zep::fxtest
