// A capture rendered by several processes of this program and joined.
#pragma once

namespace zep {

struct CommandLine;

// --capture OUT --jobs N: the sound first (a run that draws nothing, which also gives the
// show's length), then the show cut into ranges of whole seconds (three for each of the N
// processes), each rendered by a process of its own (--start A --until B, pictures only,
// into a folder beside OUT), N at a time, with one progress line over all of them; then
// the pieces and the sound joined into OUT. PNG frames go straight into their folder.
// The exit status.
int RunParallelCapture(const CommandLine& cl);

}  // namespace zep
