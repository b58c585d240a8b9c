// Render-state and texture-stage caches: a device call only when a value changes.
#include "render/state_cache.h"

#include <cstring>

#include "platform/gfx/initial_states.h"
#include "render/display.h"

namespace zep {

namespace {

uint32_t g_renderStates[kRenderStateCount];
uint32_t g_stageStates[kTextureStageCount][kStageStateCount];

void CallRender(uint32_t state, uint32_t value) {
    if (gfx::Device* device = GetDevice()) {
        device->SetRenderState(static_cast<gfx::RenderStateType>(state), value);
    }
}

void CallStage(uint32_t stage, uint32_t state, uint32_t value) {
    if (gfx::Device* device = GetDevice()) {
        device->SetTextureStageState(stage, static_cast<gfx::TextureStageStateType>(state), value);
    }
}

bool StageInRange(uint32_t stage, uint32_t state) {
    return stage < kTextureStageCount && state < kStageStateCount;
}

}  // namespace

void SetRenderStateCached(uint32_t state, uint32_t value) {
    if (state >= kRenderStateCount) {
        CallRender(state, value);
        return;
    }
    if (g_renderStates[state] == value) return;
    CallRender(state, value);
    g_renderStates[state] = value;
}

void SetStageStateCached(uint32_t stage, uint32_t state, uint32_t value) {
    if (!StageInRange(stage, state)) {
        CallStage(stage, state, value);
        return;
    }
    if (g_stageStates[stage][state] == value) return;
    CallStage(stage, state, value);
    g_stageStates[stage][state] = value;
}

void ForceRenderState(uint32_t state, uint32_t value) {
    CallRender(state, value);
    if (state < kRenderStateCount) g_renderStates[state] = value;
}

void ForceStageState(uint32_t stage, uint32_t state, uint32_t value) {
    CallStage(stage, state, value);
    if (StageInRange(stage, state)) g_stageStates[stage][state] = value;
}

uint32_t FloatStateValue(float f) { return gfx::FloatBits(f); }

uint32_t CachedRenderState(uint32_t state) {
    return state < kRenderStateCount ? g_renderStates[state] : 0;
}

uint32_t CachedStageState(uint32_t stage, uint32_t state) {
    return StageInRange(stage, state) ? g_stageStates[stage][state] : 0;
}

void ApplyDefaultStates() {
    using namespace gfx;
    for (const StateValue& d : InitialRenderStates()) ForceRenderState(d.state, d.value);
    for (uint32_t stage = 0; stage < kTextureStageCount; ++stage)
        for (const StateValue& d : InitialStageStates()) ForceStageState(stage, d.state, d.value);
    ForceStageState(0, TSS_COLOROP, kStage0ColorOp);
    ForceStageState(0, TSS_ALPHAOP, kStage0AlphaOp);
}

}  // namespace zep
