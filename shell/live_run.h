// --live: play the show and follow what changes in data/.
#pragma once

namespace zep {

struct CommandLine;

// The show is drawn by a process of this program (--serve-frames) and shown here, in a
// window or, headless, into --capture DIR/ and --shot. When a file under data/ changes (or
// on R), a new process starts at the demo time on screen, reached through the fast start,
// while the running one holds still; the new one takes over with its first frame. One
// that cannot start leaves the running show on, its messages on stderr and on screen.
// Keys: Space pause and resume, Left/Right one second, PageUp/PageDown ten seconds, Home
// the start, R reload, Tab the state overlay, Escape the end. Headless runs end with the
// show or at --until. The exit status.
int RunLive(const CommandLine& cl);

}  // namespace zep
