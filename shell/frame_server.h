// The drawing half of a live run (--serve-frames): what --live starts and shows.
#pragma once

namespace zep {

struct CommandLine;

// Plays the show off screen from --start (reached on a virtual clock, as a window does)
// in real time at --fps, writing every frame with the show's state to stdout (see
// live_frame.h); the sound goes to the audio device ("sound") or a silent output
// ("silent"). Reads one-letter commands on stdin: p pause, r resume, q quit. Ends with
// the show, on q, at the end of stdin, or when stdout is closed. The exit status.
int RunFrameServer(const CommandLine& cl);

}  // namespace zep
