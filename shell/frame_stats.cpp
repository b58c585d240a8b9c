// Bench statistics: mean, median, 99th percentile, effect render times, as JSON.
#include "shell/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace zep {

void FrameStats::AddFrame(double seconds, double deviceSeconds) {
    frames_.push_back(seconds);
    deviceSeconds_ += deviceSeconds;
}

void FrameStats::AddEffectRender(const std::string& name, double seconds) {
    EffectTiming& t = effects_[name];
    t.seconds += seconds;
    ++t.calls;
}

double FrameStats::MeanMs() const {
    if (frames_.empty()) return 0.0;
    double sum = 0.0;
    for (double f : frames_) sum += f;
    return sum / static_cast<double>(frames_.size()) * 1000.0;
}

double FrameStats::PercentileMs(double p) const {
    if (frames_.empty()) return 0.0;
    std::vector<double> sorted = frames_;
    std::sort(sorted.begin(), sorted.end());
    const double rank = std::ceil(p / 100.0 * static_cast<double>(sorted.size()));
    size_t index = rank < 1.0 ? 0 : static_cast<size_t>(rank) - 1;
    if (index >= sorted.size()) index = sorted.size() - 1;
    return sorted[index] * 1000.0;
}

double FrameStats::OutsideDeviceShare() const {
    double total = 0.0;
    for (double f : frames_) total += f;
    if (total <= 0.0) return 0.0;
    return std::clamp(1.0 - deviceSeconds_ / total, 0.0, 1.0);
}

std::string FrameStats::Json(int width, int height) const {
    nlohmann::ordered_json j;
    j["frames"] = frames_.size();
    j["width"] = width;
    j["height"] = height;
    j["mean_ms"] = MeanMs();
    j["median_ms"] = MedianMs();
    j["p99_ms"] = PercentileMs(99.0);
    const double mean = MeanMs();
    j["fps"] = mean > 0.0 ? 1000.0 / mean : 0.0;
    j["outside_device_share"] = OutsideDeviceShare();
    nlohmann::ordered_json effects = nlohmann::ordered_json::object();
    for (const auto& [name, t] : effects_) {
        effects[name] = {{"render_ms", t.seconds * 1000.0},
                         {"calls", t.calls},
                         {"mean_ms", t.calls ? t.seconds * 1000.0 / static_cast<double>(t.calls) : 0.0}};
    }
    j["effects"] = effects;
    return j.dump(2);
}

}  // namespace zep
