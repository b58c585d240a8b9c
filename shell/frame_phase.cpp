// The frame phase, and the one switch that silences the device while frames are skipped.
#include "shell/frame_phase.h"

#include "render/display.h"

namespace zep {

namespace {
FramePhase phase = FramePhase::kShown;
}

void SetFramePhase(FramePhase next) {
    phase = next;
    if (gfx::Device* device = GetDevice()) device->SetDiscarding(next == FramePhase::kSkipped);
}

FramePhase CurrentFramePhase() { return phase; }

}  // namespace zep
