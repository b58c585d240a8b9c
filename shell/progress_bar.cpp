// Progress line: "[#####-----]  12.3 s / 30.0 s   740 frames  2.41x".
#include "shell/progress_bar.h"

#include <cstdio>

namespace zep {

int FormatProgress(char* out, int size, double demoTime, double total, uint64_t frames, double speed) {
    if (!out || size <= 0) return 0;
    const unsigned long long n = static_cast<unsigned long long>(frames);
    if (total > 0.0) {
        constexpr int kWidth = 30;
        double share = demoTime / total;
        share = share < 0.0 ? 0.0 : share > 1.0 ? 1.0 : share;
        char bar[kWidth + 1];
        const int filled = static_cast<int>(share * kWidth + 0.5);
        for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '-';
        bar[kWidth] = '\0';
        return std::snprintf(out, static_cast<size_t>(size), "[%s] %7.2f s / %.2f s  %llu frames  %.2fx", bar,
                             demoTime, total, n, speed);
    }
    return std::snprintf(out, static_cast<size_t>(size), "%7.2f s  %llu frames  %.2fx", demoTime, n, speed);
}

ProgressBar::ProgressBar(double total, double from, bool lines)
    : total_(total), from_(from), lines_(lines), start_(std::chrono::steady_clock::now()), last_(start_) {}

void ProgressBar::Update(double demoTime, uint64_t frames, bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (!force && drawn_ && now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    drawn_ = true;
    if (lines_) {
        std::printf("progress %llu %.3f\n", static_cast<unsigned long long>(frames), demoTime);
        std::fflush(stdout);
        return;
    }
    const double wall = std::chrono::duration<double>(now - start_).count();
    char line[160];
    FormatProgress(line, sizeof line, demoTime, total_, frames, wall > 0.0 ? (demoTime - from_) / wall : 0.0);
    std::fprintf(stderr, "\r%s", line);
    std::fflush(stderr);
}

void ProgressBar::Finish(double demoTime, uint64_t frames) {
    Update(demoTime, frames, true);
    if (!lines_) std::fputc('\n', stderr);
}

}  // namespace zep
