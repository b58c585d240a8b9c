// DeviceState: the values a new or reset device starts with.
#include "platform/gfx/device_state.h"

#include "platform/gfx/initial_states.h"

namespace zep::gfx {

void DeviceState::SetInitialValues() {
    renderStates.fill(0);
    for (const StateValue& d : InitialRenderStates()) renderStates[d.state] = d.value;
    for (auto& stage : stageStates) {
        stage.fill(0);
        for (const StateValue& d : InitialStageStates()) stage[d.state] = d.value;
    }
    stageStates[0][TSS_COLOROP] = kStage0ColorOp;
    stageStates[0][TSS_ALPHAOP] = kStage0AlphaOp;
    world = view = projection = kIdentityMatrix;
    textureTransforms.fill(kIdentityMatrix);
    material = {};
    // A light that was never set shines white along +z, as the classic device's did.
    for (Light& l : lights) {
        l = {};
        l.type = LIGHT_DIRECTIONAL;
        l.diffuse = {1, 1, 1, 0};
        l.direction = {0, 0, 1};
    }
    lightOn.fill(false);
    fvf = FVF_MESH;
}

}  // namespace zep::gfx
