// Cached render-state and texture-stage-state setters in front of the device.
#pragma once
#include <cstdint>

namespace zep {

// Render-state numbers up to 171; 8 stages of texture-stage states 0..28.
constexpr uint32_t kRenderStateCount = 172;
constexpr uint32_t kTextureStageCount = 8;
constexpr uint32_t kStageStateCount = 29;

// Call the device only when the value differs from the last one set, then remember it.
// Out-of-range numbers go straight to the device and are not cached.
void SetRenderStateCached(uint32_t state, uint32_t value);
void SetStageStateCached(uint32_t stage, uint32_t state, uint32_t value);
// Always call the device and remember the value.
void ForceRenderState(uint32_t state, uint32_t value);
void ForceStageState(uint32_t stage, uint32_t state, uint32_t value);

// Float-valued states (fog start/end, point sizes) travel as their bit patterns.
uint32_t FloatStateValue(float f);

// The value last set (0 before any set), for tests and tools.
uint32_t CachedRenderState(uint32_t state);
uint32_t CachedStageState(uint32_t stage, uint32_t state);

// The default states: every render state and every stage's states through the forcing
// setters, then stage 0 colour modulate and alpha select-argument-1.
void ApplyDefaultStates();

}  // namespace zep
