// The program entry: command line, dialog, window or headless run, exit status.
#pragma once

namespace zep {

struct CommandLine;

constexpr int kExitShowEnded = 0;
constexpr int kExitFailure = 1;
constexpr int kExitBadCommandLine = 2;

// The whole life of the program; the exit status. A failed allocation ends it with a
// message and status 1.
int RunProgram(int argc, const char* const* argv);
// The same, letting std::bad_alloc out.
int RunProgramOrThrow(int argc, const char* const* argv);

// The three kinds of run, after the settings are known and the data folder entered.
int RunWindowed(const CommandLine& cl);
// With stats, a --bench run collects its figures there instead of printing them.
class FrameStats;
int RunHeadless(const CommandLine& cl, FrameStats* stats = nullptr);
int RunCheck(const CommandLine& cl);
int RunLive(const CommandLine& cl);

}  // namespace zep
