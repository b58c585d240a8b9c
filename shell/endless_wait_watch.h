// Watching for a wait on the music that can never end, once per frame.
#pragma once
#include "demosys/script.h"

namespace zep {

class EndlessWaitWatch {
public:
    // A run that would otherwise go on forever (headless, no --until) ends on such a
    // wait: the message is shown and Check answers true. Other runs keep waiting and
    // say once on stderr, per wait, what they wait for and what ends them (`endsBy`:
    // "Escape ends the show").
    explicit EndlessWaitWatch(bool endsTheRun, const char* endsBy = "") : endsTheRun_(endsTheRun), endsBy_(endsBy) {}
    // Call after each frame; true when the run must end (with exit status 1).
    bool Check();

private:
    bool endsTheRun_;
    const char* endsBy_;
    const CommandNode* told_ = nullptr;
};

}  // namespace zep
