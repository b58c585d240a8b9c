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
    // `demoTime`: the frame's demo time, for the list of the slowest frames.
    void AddFrame(double seconds, double deviceSeconds, float demoTime = 0.0f);
    // The pixels each frame shaded, where the device counted them (one per frame, in order).
    void SetShadedPixels(std::vector<uint64_t> perFrame) { shadedPixels_ = std::move(perFrame); }
    void AddEffectRender(const std::string& name, double seconds);

    size_t Frames() const { return frames_.size(); }
    double MeanMs() const;
    // Nearest-rank percentile of the frame times (p in 0..100), in milliseconds.
    double PercentileMs(double p) const;
    double MedianMs() const { return PercentileMs(50.0); }
    // Share of the frames' time spent outside the device's calls (0..1).
    double OutsideDeviceShare() const;
    // Mean of the counted frames' shaded pixels, and the frames' time per shaded pixel
    // (0 without counts).
    double ShadedPixelsPerFrame() const;
    double NanosecondsPerShadedPixel() const;
    const std::map<std::string, EffectTiming>& Effects() const { return effects_; }

    // {"frames":…, "mean_ms":…, "median_ms":…, "p99_ms":…, "fps":…, "outside_device_share":…,
    //  with counts "shaded_pixels_per_frame", "shaded_pixels_max", "ns_per_shaded_pixel";
    //  "slowest_frames": [{"t": demo time, "ms": …}] (ten),
    //  "effects": {"NAME": {"render_ms": total, "calls": n, "mean_ms": per call}}}
    std::string Json(int width, int height) const;

private:
    std::vector<double> frames_;
    std::vector<float> times_;
    std::vector<uint64_t> shadedPixels_;
    double deviceSeconds_ = 0.0;
    std::map<std::string, EffectTiming> effects_;
};

}  // namespace zep
