// Timing each active effect's Render during bench runs.
#pragma once

namespace zep {

class FrameStats;

// Around RenderFrameEffects: Begin puts a timing stand-in in front of every active
// effect (the stand-in forwards the drawing calls and measures Render), End puts the
// effects back. Only the drawing walks see the stand-ins.
void BeginRenderTiming(FrameStats& stats);
void EndRenderTiming();

}  // namespace zep
