// The values every render state and texture-stage state has on a new or reset device.
#pragma once
#include <cstdint>
#include <span>

#include "platform/gfx/device_types.h"

namespace zep::gfx {

struct StateValue {
    uint32_t state;
    uint32_t value;
};

// Render states in their classic order.
std::span<const StateValue> InitialRenderStates();
// The states of every texture stage; stage 0 then takes kStage0ColorOp and kStage0AlphaOp.
std::span<const StateValue> InitialStageStates();
inline constexpr uint32_t kStage0ColorOp = TOP_MODULATE;
inline constexpr uint32_t kStage0AlphaOp = TOP_SELECTARG1;

}  // namespace zep::gfx
