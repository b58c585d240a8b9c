// The progress line of capture runs on stderr: demo time, frames and speed.
#pragma once
#include <chrono>
#include <cstdint>

namespace zep {

class ProgressBar {
public:
    // total: the demo time the run ends at, or negative when not known; from: the demo
    // time it began at (the speed counts from there). With lines, each update is a line
    // "progress FRAMES SECONDS" on stdout instead, for a program that reads it.
    explicit ProgressBar(double total, double from = 0.0, bool lines = false);
    // Redraws at most four times a second of wall time (always with force).
    void Update(double demoTime, uint64_t frames, bool force = false);
    // Draws the last state and ends the line.
    void Finish(double demoTime, uint64_t frames);

private:
    double total_;
    double from_;
    bool lines_;
    std::chrono::steady_clock::time_point start_, last_;
    bool drawn_ = false;
};

// The text of one progress line (without the leading carriage return), for tests.
// speed: demo seconds per wall second.
int FormatProgress(char* out, int size, double demoTime, double total, uint64_t frames, double speed);

}  // namespace zep
