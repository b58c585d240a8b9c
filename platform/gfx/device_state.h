// DeviceState: everything the device front holds between calls, read by the backends.
#pragma once
#include <array>
#include <cstdint>

#include "platform/gfx/device_objects.h"

namespace zep::gfx {

struct DeviceState {
    std::array<uint32_t, kMaxRenderState + 1> renderStates{};
    std::array<std::array<uint32_t, kMaxStageState + 1>, kMaxTextureStages> stageStates{};
    Matrix world = kIdentityMatrix, view = kIdentityMatrix, projection = kIdentityMatrix;
    std::array<Matrix, 8> textureTransforms{};
    Viewport viewport{0, 0, 0, 0, 0.0f, 1.0f};
    Material material{};
    std::array<Light, kMaxLights> lights{};
    std::array<bool, kMaxLights> lightOn{};

    // Bound objects; the device holds a reference on each.
    std::array<Texture*, kMaxTextureStages> textures{};
    uint32_t fvf = FVF_MESH;
    VertexBuffer* stream = nullptr;
    uint32_t streamStride = 0;
    IndexBuffer* indices = nullptr;
    uint32_t baseVertex = 0;
    Surface* colorTarget = nullptr;
    Surface* depthTarget = nullptr;

    uint32_t RenderState(RenderStateType s) const { return renderStates[s]; }
    uint32_t StageState(uint32_t stage, TextureStageStateType t) const { return stageStates[stage][t]; }
    // The render and stage states, transforms, material and lights a new or reset device
    // starts with (bound objects are the caller's business).
    void SetInitialValues();
};

// Which part of the state a change touched (index: the state number, stage, light or
// transform type).
enum class StateKind : uint8_t {
    Render,
    Stage,
    Transform,
    Viewport,
    Material,
    Light,
    LightEnable,
    Texture,
    VertexLayout,
    Stream,
    Indices,
};

}  // namespace zep::gfx
