// The hair effect "PELOS": one large fixed triangle in front of a fixed camera.
#include "effects/hair_effect.h"

#include "demosys/command_checks.h"
#include "effects/effect_draw.h"

namespace zep {

namespace {
HairEffect pelos("PELOS");
}

HairEffect::HairEffect(const char* effectName) : Effect(effectName) {}

int HairEffect::Start(float) {
    shader = AcquireShader("NULL");
    return 0;
}

int HairEffect::Command(float, const char* text) {
    ReportUnknownCommand(*this, text, {});
    return 0;
}

void BuildHairTriangle(MeshVertex (&vertices)[3], uint16_t (&indices)[3]) {
    vertices[0] = {0, 0, 10, 0, 0, 1, 0xFFFFFFFFu, 0, 0};
    vertices[1] = {0, 10, 10, 0, 0, 1, 0xFFFFFFFFu, 0, 0};
    vertices[2] = {10, 10, 10, 1, 0, 0, 0xFFFFFFFFu, 0, 0};
    indices[0] = 0;
    indices[1] = 2;
    indices[2] = 1;
}

int HairEffect::Render(float) {
    ApplyFixedCamera(kZeroVec3, kIdentityQuat, 90.0f, 1.0f, 200.0f);
    MeshVertex vertices[3];
    uint16_t indices[3];
    BuildHairTriangle(vertices, indices);
    SubmitGeometry(shader, vertices, 3, indices, 1);
    return 1;
}

}  // namespace zep
