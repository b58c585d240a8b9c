// Render-state and texture-stage caches: a device call only when a value changes.
#include "render/state_cache.h"

#include <cstring>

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
    const float one = 1.0f;
    const uint32_t all = 0xFFFFFFFFu;
    struct Default {
        RenderStateType state;
        uint32_t value;
    };
    const Default renderDefaults[] = {
        {RS_ZENABLE, 1},
        {RS_FILLMODE, FILL_SOLID},
        {RS_SHADEMODE, SHADE_GOURAUD},
        {RS_LINEPATTERN, 0},
        {RS_ZWRITEENABLE, 1},
        {RS_ALPHATESTENABLE, 0},
        {RS_LASTPIXEL, 1},
        {RS_SRCBLEND, BLEND_ONE},
        {RS_DESTBLEND, BLEND_ZERO},
        {RS_CULLMODE, CULL_CCW},
        {RS_ZFUNC, CMP_LESSEQUAL},
        {RS_ALPHAREF, 0},
        {RS_ALPHAFUNC, CMP_ALWAYS},
        {RS_DITHERENABLE, 0},
        {RS_ALPHABLENDENABLE, 0},
        {RS_FOGENABLE, 0},
        {RS_SPECULARENABLE, 0},
        {RS_ZVISIBLE, 0},
        {RS_FOGCOLOR, 0},
        {RS_FOGTABLEMODE, FOG_NONE},
        {RS_FOGSTART, FloatBits(0.0f)},
        {RS_FOGEND, FloatBits(one)},
        {RS_FOGDENSITY, FloatBits(0.0f)},
        {RS_EDGEANTIALIAS, 0},
        {RS_ZBIAS, 0},
        {RS_RANGEFOGENABLE, 0},
        {RS_STENCILENABLE, 0},
        {RS_STENCILFAIL, STENCILOP_KEEP},
        {RS_STENCILZFAIL, STENCILOP_KEEP},
        {RS_STENCILPASS, STENCILOP_KEEP},
        {RS_STENCILFUNC, CMP_ALWAYS},
        {RS_STENCILREF, 0},
        {RS_STENCILMASK, all},
        {RS_STENCILWRITEMASK, all},
        {RS_TEXTUREFACTOR, all},
        {RS_WRAP0, 0},
        {RS_WRAP1, 0},
        {RS_WRAP2, 0},
        {RS_WRAP3, 0},
        {RS_WRAP4, 0},
        {RS_WRAP5, 0},
        {RS_WRAP6, 0},
        {RS_WRAP7, 0},
        {RS_CLIPPING, 1},
        {RS_LIGHTING, 0},
        {RS_AMBIENT, 0},
        {RS_FOGVERTEXMODE, FOG_NONE},
        {RS_COLORVERTEX, 0},
        {RS_LOCALVIEWER, 0},
        {RS_NORMALIZENORMALS, 0},
        {RS_DIFFUSEMATERIALSOURCE, MCS_COLOR1},
        {RS_SPECULARMATERIALSOURCE, MCS_COLOR2},
        {RS_AMBIENTMATERIALSOURCE, MCS_COLOR2},
        {RS_EMISSIVEMATERIALSOURCE, MCS_MATERIAL},
        {RS_VERTEXBLEND, 0},
        {RS_CLIPPLANEENABLE, 0},
        {RS_SOFTWAREVERTEXPROCESSING, 0},
        {RS_POINTSIZE, FloatBits(one)},
        {RS_POINTSIZE_MIN, FloatBits(one)},
        {RS_POINTSPRITEENABLE, 0},
        {RS_POINTSCALEENABLE, 0},
        {RS_POINTSCALE_A, FloatBits(one)},
        {RS_POINTSCALE_B, FloatBits(one)},
        {RS_POINTSCALE_C, FloatBits(one)},
        {RS_MULTISAMPLEANTIALIAS, 0},
        {RS_MULTISAMPLEMASK, all},
        {RS_PATCHEDGESTYLE, 0},
        {RS_PATCHSEGMENTS, FloatBits(one)},
        {RS_DEBUGMONITORTOKEN, 1},
        {RS_POINTSIZE_MAX, FloatBits(one)},
        {RS_INDEXEDVERTEXBLENDENABLE, 0},
        {RS_COLORWRITEENABLE, 15},
        {RS_TWEENFACTOR, FloatBits(0.0f)},
        {RS_BLENDOP, BLENDOP_ADD},
    };
    for (const Default& d : renderDefaults) ForceRenderState(d.state, d.value);

    struct StageDefault {
        TextureStageStateType state;
        uint32_t value;
    };
    const StageDefault stageDefaults[] = {
        {TSS_COLOROP, TOP_DISABLE},
        {TSS_COLORARG1, TA_TEXTURE},
        {TSS_COLORARG2, TA_TEXTURE},
        {TSS_ALPHAOP, TOP_DISABLE},
        {TSS_ALPHAARG1, TA_TEXTURE},
        {TSS_ALPHAARG2, TA_CURRENT},
        {TSS_BUMPENVMAT00, 0},
        {TSS_BUMPENVMAT01, 0},
        {TSS_BUMPENVMAT10, 0},
        {TSS_BUMPENVMAT11, 0},
        {TSS_TEXCOORDINDEX, 0},
        {TSS_ADDRESSU, TADDRESS_WRAP},
        {TSS_ADDRESSV, TADDRESS_WRAP},
        {TSS_BORDERCOLOR, 0},
        {TSS_MAGFILTER, TEXF_LINEAR},
        {TSS_MINFILTER, TEXF_LINEAR},
        {TSS_MIPFILTER, TEXF_NONE},
        {TSS_MIPMAPLODBIAS, 0},
        {TSS_MAXMIPLEVEL, 0},
        {TSS_MAXANISOTROPY, 1},
        {TSS_BUMPENVLSCALE, 0},
        {TSS_BUMPENVLOFFSET, 0},
        {TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE},
        {TSS_ADDRESSW, TADDRESS_WRAP},
        {TSS_COLORARG0, TA_TEMP},
        {TSS_ALPHAARG0, TA_TEMP},
        {TSS_RESULTARG, TA_CURRENT},
    };
    for (uint32_t stage = 0; stage < kTextureStageCount; ++stage) {
        for (const StageDefault& d : stageDefaults) ForceStageState(stage, d.state, d.value);
    }
    ForceStageState(0, TSS_COLOROP, TOP_MODULATE);
    ForceStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
}

}  // namespace zep
