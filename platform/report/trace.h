// Diagnostic trace lines: silent unless switched on.
#pragma once

namespace zep {

// Writes the formatted text to stderr when tracing is on, each line prefixed with the
// demo-clock reading in seconds ("%.3f "); does nothing otherwise.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

void SetTraceEnabled(bool on);
bool TraceEnabled();

// Where the demo-clock reading comes from (the timeline installs it); without one, 0.
using TraceClock = double (*)();
void SetTraceClock(TraceClock clock);

// Sends trace output to a sink instead of stderr (tests); nullptr restores stderr.
using TraceSink = void (*)(const char* line);
void SetTraceSink(TraceSink sink);

}  // namespace zep
