// The live run's diagnostic sink: stderr and a short list for the screen.
#include "shell/live_problems.h"

#include <cstdio>

namespace zep {

// Receives diagnostics through a static function whose context is this object, prints errors and
// warnings to stderr and keeps the first ones for the overlay.
LiveProblems::LiveProblems() { SetDiagnosticSink(Receive, this); }

LiveProblems::~LiveProblems() {
    SetDiagnosticSink(nullptr, nullptr);
    SetReportOnce(false);
}

void LiveProblems::Clear() {
    kept_.clear();
    errors_ = 0;
    dropped_ = 0;
    SetReportOnce(true);
}

void LiveProblems::Receive(const Diagnostic& d, void* context) {
    auto* self = static_cast<LiveProblems*>(context);
    if (self->quiet_ || d.severity == Severity::kNote) return;
    std::fprintf(stderr, "%s\n", FormatDiagnostic(d).c_str());
    if (d.severity == Severity::kError) ++self->errors_;
    // errors_ has already counted this one, so it includes dropped errors: 14 errors give 12 kept,
    // 2 dropped.
    if (self->kept_.size() < kKept) {
        self->kept_.push_back(d);
    } else {
        ++self->dropped_;
    }
}

}  // namespace zep
