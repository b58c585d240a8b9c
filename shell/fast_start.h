// Starting the show at any demo time: the script runs from its start to that time at the
// run's frame rate with every command executed and every effect's Render called, the
// music skipped along, and frames drawn only where pictures kept from frame to frame
// need them.
#pragma once
#include <cstdint>

#include "shell/frame_phase.h"

namespace zep {

class EndlessWaitWatch;
class OffsetClock;
class VirtualClock;

// A window draws the frames in this many seconds before the start time (not shown), so
// that the pictures effects keep from frame to frame, such as the feedback blur, are in
// place. Runs whose frames must equal a run from the start draw from EarlierWarmStart.
constexpr double kWarmSeconds = 1.0;

// The phase of the frame whose demo time will be t, in a run that draws from warmFrom
// and shows from start.
FramePhase PhaseOf(double t, double start, double warmFrom);

// The demo time the next frame will have: what UpdateDemoTime is about to compute.
float NextDemoTime();

// Runs frames on clock at fps from frame number `frame` (advanced) until the next frame's
// demo time reaches start, or until when that is not negative and comes first; frames
// from warmFrom on are drawn. The music is skipped through the mixer (MixOffline is not
// called). endlessWait is checked after each frame; between, when given, runs every few
// frames (a window pumps its events) and stops the run by answering false. A stop
// signal stops it too. Leaves the phase at kShown. 1 when start (or until) was reached,
// 0 when the show stopped first (its end, Escape, a run-time error, a signal or
// between), -1 when the endless-wait watch ended the run.
int RunToStart(VirtualClock& clock, unsigned fps, double start, double until, double warmFrom, uint64_t& frame,
               EndlessWaitWatch* endlessWait, bool (*between)() = nullptr);

// The run to start of a run paced by the real clock (a window, a live run): frames at a
// fixed step of fps on a virtual clock that begins at the real clock's reading, the sound
// held; in the last second before the start the frames the feedback blur keeps are drawn
// (pictures paced by the real clock are never compared frame by frame). Then realTime
// goes on from where the virtual clock stopped and becomes the clock. As RunToStart
// answers (1 at once without a start time).
int RunToStartInRealTime(unsigned fps, double start, OffsetClock& realTime, EndlessWaitWatch* endlessWait,
                         bool (*between)() = nullptr);

// After a run to a start time that drew from warmFrom: the earlier demo time to draw from
// for the pictures kept from frame to frame to be exactly those of a run from the start
// (the feedback blur holds every frame since it was cleared, to the last bit), or a
// negative value when warmFrom was early enough.
double EarlierWarmStart(double warmFrom);

}  // namespace zep
