// Frame-time statistics of a bench run, and their JSON report.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zep {

struct EffectTiming {
    double seconds = 0.0;  // total time in Render
    uint64_t calls = 0;
};

class FrameStats {
public:
    void AddFrame(double seconds, double deviceSeconds);
    void AddEffectRender(const std::string& name, double seconds);

    size_t Frames() const { return frames_.size(); }
    double MeanMs() const;
    // Nearest-rank percentile of the frame times (p in 0..100), in milliseconds.
    double PercentileMs(double p) const;
    double MedianMs() const { return PercentileMs(50.0); }
    // Share of the frames' time spent outside the device's calls (0..1).
    double OutsideDeviceShare() const;
    const std::map<std::string, EffectTiming>& Effects() const { return effects_; }

    // {"frames":…, "mean_ms":…, "median_ms":…, "p99_ms":…, "fps":…, "outside_device_share":…,
    //  "effects": {"NAME": {"render_ms": total, "calls": n, "mean_ms": per call}}}
    std::string Json(int width, int height) const;

private:
    std::vector<double> frames_;
    double deviceSeconds_ = 0.0;
    std::map<std::string, EffectTiming> effects_;
};

}  // namespace zep
