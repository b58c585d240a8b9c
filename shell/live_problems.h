// The problems a live run meets: each on stderr as it comes, and the latest kept for the
// overlay, so an author sees the file, the line and the message on screen as well.
#pragma once
#include <cstddef>
#include <vector>

#include "platform/report/diagnostics.h"

namespace zep {

class LiveProblems {
public:
    // At most this many problems are kept: the first ones of a load say what went wrong.
    static constexpr size_t kKept = 12;

    // Installs itself as the diagnostic sink; the destructor gives stderr back.
    LiveProblems();
    ~LiveProblems();
    LiveProblems(const LiveProblems&) = delete;
    LiveProblems& operator=(const LiveProblems&) = delete;

    // A new load begins: the problems kept so far are forgotten, and a problem met again
    // is reported again.
    void Clear();
    // While quiet, problems are neither printed nor kept: loading the last good files
    // again reports nothing that was not reported when they were first loaded.
    void SetQuiet(bool quiet) { quiet_ = quiet; }

    // Errors and warnings, in the order they came (notes, consequences of a problem
    // already reported, are left out).
    const std::vector<Diagnostic>& Kept() const { return kept_; }
    size_t Errors() const { return errors_; }
    // Problems that came after the first kKept.
    size_t Dropped() const { return dropped_; }

private:
    static void Receive(const Diagnostic& d, void* context);

    std::vector<Diagnostic> kept_;
    size_t errors_ = 0;
    size_t dropped_ = 0;
    bool quiet_ = false;
};

}  // namespace zep
