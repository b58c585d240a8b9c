// The length of a script from its waits, without running it.
#include "shell/script_length.h"

#include <cmath>

#include "demosys/script.h"

namespace zep {

double ScriptLength(const CommandList& commands) {
    double t = 0.0;
    double streamStart = NAN;  // demo time at which the stream was at its second 0
    for (const CommandNode* n = commands.Head(); n; n = n->next) {
        const ScriptCommand& c = n->command;
        switch (c.Kind()) {
            case kCmdWait:
                t += c.Seconds();
                break;
            case kCmdPlayMp3:
                streamStart = t;
                break;
            case kCmdSkipToTime:
                if (!std::isnan(streamStart)) streamStart = t - c.Seconds();
                break;
            case kCmdSyncTime:
                if (std::isnan(streamStart)) return -1.0;
                t = std::fmax(t, streamStart + c.Seconds());
                break;
            case kCmdSync:
                return -1.0;
            default:
                break;
        }
    }
    return t > 0.0 && std::isfinite(t) ? t : -1.0;
}

}  // namespace zep
