// Judging the timeline's current wait against what the music can still do.
#include "demosys/endless_wait.h"

#include <cstdio>

#include "demosys/timeline.h"

namespace zep {

namespace {

std::string Format(const char* format, double a, double b = 0, double c = 0, double d = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

}  // namespace

bool MusicCannotSatisfy(const ScriptCommand& command, const MusicProgress& progress, int32_t order, int32_t row,
                        std::string* what) {
    if (!progress.known) return false;
    std::string why;
    if (command.Kind() == kCmdSyncTime) {
        const double s = command.Seconds();
        if (progress.streamLength < 0.0f) {
            why = Format("SYNCTIME %.2f waits for the MP3 stream, but none is loaded", s);
        } else if (command.Seconds() > progress.streamLength) {
            why = Format("SYNCTIME %.2f waits past the end of the MP3 stream (%.2f s long)", s, progress.streamLength);
        } else if (!progress.streamSounding && !(progress.streamPosition >= command.Seconds())) {
            why = progress.streamPosition < 0.0f
                      ? Format("SYNCTIME %.2f waits for the MP3 stream, which is not playing", s)
                      : Format("SYNCTIME %.2f waits for the MP3 stream, which is not playing (stopped at %.2f s)", s,
                               progress.streamPosition);
        }
    } else if (command.Kind() == kCmdSync) {
        const double o = command.Order(), r = command.Row();
        const bool reached = order > command.Order() || (order == command.Order() && row >= command.Row());
        if (progress.moduleOrders < 0) {
            why = Format("SYNC %.0f %.0f waits for the module, but none is loaded", o, r);
        } else if (command.Order() >= progress.moduleOrders) {
            why = Format("SYNC %.0f %.0f waits for order %.0f, but the module has %.0f orders", o, r, o,
                         progress.moduleOrders);
        } else if (!progress.moduleSounding && !reached) {
            why = order < 0 ? Format("SYNC %.0f %.0f waits for the module, which is not playing", o, r)
                            : Format("SYNC %.0f %.0f waits for the module, which stopped at order %.0f row %.0f", o,
                                     r, order, row);
        }
    }
    if (why.empty()) return false;
    if (what) *what = why;
    return true;
}

void FindEndlessWaits(const CommandList& commands, const TuneFactsLookup& facts, const EndlessWaitFound& found) {
    // The music layer's state as the script leaves it: one `playing` flag for both
    // channels (a play while it is set only restarts the output), a stop halts both.
    MusicProgress music;
    music.known = true;
    bool playing = false;
    auto stopAll = [&] {
        if (!playing) return;
        playing = false;
        music.moduleSounding = music.streamSounding = false;
    };
    bool musicInForce = false;  // PLAYMUSIC or PLAYMP3 in force: SKIPTO and SKIPTOTIME act
    for (const CommandNode* n = commands.Head(); n; n = n->next) {
        const ScriptCommand& c = n->command;
        switch (c.Kind()) {
            case kCmdLoadMp3:
                music.streamLength = c.Argument() ? facts(c.Argument(), true).streamLength : -1.0f;
                music.streamSounding = false;
                break;
            case kCmdLoadMusic:
                music.moduleOrders = c.Argument() ? facts(c.Argument(), false).moduleOrders : -1;
                music.moduleSounding = false;
                break;
            case kCmdPlayMp3:
                if (music.streamLength >= 0.0f) {
                    music.streamSounding = true;
                    playing = true;
                }
                musicInForce = true;
                break;
            case kCmdPlayMusic:
                if (!playing && music.moduleOrders > 0) {
                    music.moduleSounding = true;
                    playing = true;
                }
                musicInForce = true;
                break;
            case kCmdSkipToTime:
                if (musicInForce && music.streamLength >= 0.0f) {
                    stopAll();
                    music.streamSounding = playing = true;
                }
                break;
            case kCmdSkipTo:
                if (musicInForce) {
                    stopAll();
                    if (c.Order() >= 0 && c.Order() < music.moduleOrders) music.moduleSounding = playing = true;
                }
                break;
            case kCmdStopMusic:
            case kCmdStopMp3:
                stopAll();
                musicInForce = false;
                break;
            case kCmdFreeMusic:
                music.moduleOrders = -1;
                music.moduleSounding = false;
                break;
            case kCmdFreeMp3:
                music.streamLength = -1.0f;
                music.streamSounding = false;
                break;
            case kCmdSync:
            case kCmdSyncTime: {
                std::string what;
                if (MusicCannotSatisfy(c, music, -1, -1, &what)) found(c, what);
                break;
            }
            default:
                break;
        }
    }
}

bool WaitCannotEnd(std::string* what) {
    const TimelineState& state = Timeline();
    if (!state.current || !state.waiting) return false;
    const ScriptCommand& command = state.current->command;
    if (command.Kind() != kCmdSync && command.Kind() != kCmdSyncTime) return false;
    const ModulePosition at = state.MusicPosition();
    return MusicCannotSatisfy(command, Music().Progress(), at.order, at.row, what);
}

}  // namespace zep
