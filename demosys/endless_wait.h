// Waits on the music that can never end: the timeline would stay on them forever.
#pragma once
#include <string>

#include "demosys/music_system.h"
#include "demosys/script.h"

namespace zep {

// Whether `command` (a SYNC or SYNCTIME) can no longer be satisfied by music that is in
// the state `progress`, with the module position `order`, `row`. True with what it
// waits for and why that cannot come in *what.
bool MusicCannotSatisfy(const ScriptCommand& command, const MusicProgress& progress, int32_t order, int32_t row,
                        std::string* what);

// True while the timeline waits on a SYNC or SYNCTIME that the music can no longer
// satisfy (a headless run ends on it; a played show keeps waiting for Escape).
bool WaitCannotEnd(std::string* what);

}  // namespace zep
