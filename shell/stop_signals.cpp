// Stop signals: the handler only stores the signal; the frame loops look at it.
#include "shell/stop_signals.h"

#include <csignal>
#include <cstdio>

namespace zep {

namespace {

volatile std::sig_atomic_t received = 0;
struct sigaction previousInt, previousTerm;

void NoteSignal(int signal) {
    if (received == 0) received = signal;
}

}  // namespace

StopSignalScope::StopSignalScope() {
    received = 0;
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and writes (the pipe to ffmpeg) carry on; the loops stop at the
    // next frame.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

StopSignalScope::~StopSignalScope() {
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
}

int StopSignal() { return received; }

const char* StopSignalName(int signal) {
    if (signal == SIGINT) return "SIGINT";
    if (signal == SIGTERM) return "SIGTERM";
    static char other[24];
    std::snprintf(other, sizeof other, "signal %d", signal);
    return other;
}

}  // namespace zep
