// The hair effect "PELOS": one large fixed triangle in front of a fixed camera.
#pragma once
#include <cstdint>

#include "demosys/effect.h"
#include "render/shader_manager.h"

namespace zep {

class HairEffect : public Effect {
public:
    explicit HairEffect(const char* name);
    int Start(float t) override;
    int Render(float t) override;
    int Command(float t, const char* text) override;

    int32_t shader = -1;  // "NULL"
};

// The triangle (depth 10, corners (0,0), (0,10), (10,10)) and its indices (0, 2, 1).
void BuildHairTriangle(MeshVertex (&vertices)[3], uint16_t (&indices)[3]);

}  // namespace zep
