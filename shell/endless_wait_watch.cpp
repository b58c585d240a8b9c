// The shell's side of waits that cannot end: stop a headless run, tell a played show.
#include "shell/endless_wait_watch.h"

#include <cstdio>
#include <string>

#include "demosys/endless_wait.h"
#include "demosys/timeline.h"
#include "platform/report/message_box.h"

namespace zep {

bool EndlessWaitWatch::Check() {
    std::string what;
    if (!WaitCannotEnd(&what)) return false;
    if (endsTheRun_) {
        ReportMessage("Error", (what + "; the run ends here").c_str());
        return true;
    }
    if (told_ != Timeline().current) {
        told_ = Timeline().current;
        std::fprintf(stderr, "zep01: %s; Escape ends the show\n", what.c_str());
    }
    return false;
}

}  // namespace zep
