// The --shot requests of a run: the first frame at or after each time, saved as PNG.
#pragma once
#include <cstdint>
#include <vector>

#include "shell/command_line.h"

namespace zep {

class ShotList {
public:
    explicit ShotList(std::vector<ShotRequest> shots);
    // True when a frame at demo time t is to be saved by some request.
    bool Wants(float t) const;
    // Saves the frame for every request it satisfies. 0, or -1 when a file failed.
    int Take(float t, uint32_t width, uint32_t height, const uint32_t* argb);
    bool Empty() const { return pending_.empty(); }
    int Failures() const { return failures_; }
    // After the run: each request no frame reached is reported on stderr with the time the
    // run ended, and counted as a failure. The number of such requests.
    int ReportMissed(double endTime);

private:
    std::vector<ShotRequest> pending_;
    int failures_ = 0;
};

}  // namespace zep
