// Reading the script and the music file whole at start-up.
#pragma once

namespace zep {

struct Tune;

// Reads the whole script file and hands its text to the demo system. 0 or -1 (after an
// error box for a missing or unreadable file).
int LoadScript(const char* path);
// Reads a whole file into the tune. 0 or -1 (after an error box when the file is missing
// or cannot be read).
int LoadTune(Tune* tune, const char* path);
// LoadTune of a file that may be absent: 1 when there is none (nothing is shown), else
// LoadTune's result.
int LoadOptionalTune(Tune* tune, const char* path);

// The module the show's music was rendered from, for scripts that play it with SYNC.
constexpr const char* kModuleTuneName = "MODULE";
constexpr const char* kModuleTunePath = "data/music/zep01.xm";

// Loads every tune's file at start-up: "MUSIC" from data/zep01.mp3 (a missing file shows
// its message), "MODULE" from data/music/zep01.xm when there is one.
void LoadStartupTunes();
// Loads the file of one tune now, as start-up would (--check loads only the tunes the
// script names). 0, -1 (after its message), or 1 for a tune without a file of its own.
int LoadTuneFileOf(Tune* tune);

}  // namespace zep
