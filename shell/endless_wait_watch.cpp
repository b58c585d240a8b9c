// The shell's side of waits that cannot end: stop a headless run, tell a played show.
#include "shell/endless_wait_watch.h"

#include <string>

#include "demosys/endless_wait.h"
#include "demosys/timeline.h"
#include "platform/report/diagnostics.h"

namespace zep {

bool EndlessWaitWatch::Check() {
    std::string what;
    if (!WaitCannotEnd(&what)) return false;
    // Said at the waiting command's line of the script.
    const CommandNode* current = Timeline().current;
    const std::string& script = Commands().SourceName();
    const int line = current->command.Line();
    if (endsTheRun_) {
        Diagnose(Severity::kError, script.c_str(), line, "%s; the run ends here", what.c_str());
        return true;
    }
    if (told_ != current) {
        told_ = current;
        Diagnose(Severity::kWarning, script.c_str(), line, "%s; %s", what.c_str(), endsBy_);
    }
    return false;
}

}  // namespace zep
