// How long a script runs, when its waits say so: the total of capture progress lines.
#pragma once

namespace zep {

class CommandList;

// The demo time at which the script's last command runs, from its WAITs and from its
// SYNCTIMEs counted from the PLAYMP3 (or SKIPTOTIME) before them; negative when a wait
// depends on something else (SYNC on a module, SYNCTIME before any PLAYMP3) or when
// nothing in the script waits at all.
double ScriptLength(const CommandList& commands);

}  // namespace zep
