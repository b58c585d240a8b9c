// Test helper: the diagnostics reported while it lives, each as it would print.
#pragma once
#include <string>
#include <vector>

#include "platform/report/diagnostics.h"

namespace zep::test {

class RecordedDiagnostics {
public:
    RecordedDiagnostics() { SetDiagnosticSink(Record, this); }
    ~RecordedDiagnostics() { SetDiagnosticSink(nullptr, nullptr); }
    RecordedDiagnostics(const RecordedDiagnostics&) = delete;
    RecordedDiagnostics& operator=(const RecordedDiagnostics&) = delete;

    const std::vector<std::string>& Lines() const { return lines_; }
    void Clear() { lines_.clear(); }

private:
    static void Record(const Diagnostic& d, void* self) {
        static_cast<RecordedDiagnostics*>(self)->lines_.push_back(FormatDiagnostic(d));
    }
    std::vector<std::string> lines_;
};

}  // namespace zep::test
