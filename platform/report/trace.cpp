// Trace: formatted diagnostics with the demo-clock reading in front of each line.
#include "platform/report/trace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace zep {

namespace {
bool traceOn = false;
TraceClock traceClock = nullptr;
TraceSink traceSink = nullptr;
bool atLineStart = true;

void Emit(const std::string& text) {
    if (traceSink) {
        traceSink(text.c_str());
    } else {
        std::fputs(text.c_str(), stderr);
    }
}
}  // namespace

void SetTraceEnabled(bool on) { traceOn = on; }
bool TraceEnabled() { return traceOn; }
void SetTraceClock(TraceClock clock) { traceClock = clock; }
void SetTraceSink(TraceSink sink) { traceSink = sink; }

void Trace(const char* format, ...) {
    if (!traceOn) return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(length));
    }
    va_end(args);

    // A text may hold several lines or end mid-line; the prefix goes before each new line.
    std::string out;
    char stamp[32];
    for (char c : text) {
        if (atLineStart) {
            std::snprintf(stamp, sizeof stamp, "%.3f ", traceClock ? traceClock() : 0.0);
            out += stamp;
            atLineStart = false;
        }
        out += c;
        if (c == '\n') atLineStart = true;
    }
    if (!out.empty()) Emit(out);
}

}  // namespace zep
