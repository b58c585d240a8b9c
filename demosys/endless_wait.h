// Waits on the music that can never end: the timeline would stay on them forever.
#pragma once
#include <functional>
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

// What a tune is to the music layer: the length of the MP3 stream it makes, or the orders
// of the module it makes (-1: it makes none).
struct TuneFacts {
    float streamLength = -1.0f;
    int moduleOrders = -1;
};
using TuneFactsLookup = std::function<TuneFacts(const char* tune, bool stream)>;
using EndlessWaitFound = std::function<void(const ScriptCommand& command, const std::string& what)>;

// Walks the commands as the timeline runs them, following which tunes are loaded and which
// music is playing, and calls `found` for each SYNC or SYNCTIME that could never end
// (--check). What the walk cannot know (a module ending before an order) is left alone.
void FindEndlessWaits(const CommandList& commands, const TuneFactsLookup& facts, const EndlessWaitFound& found);

}  // namespace zep
