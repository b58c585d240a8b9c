// Bench statistics: mean, median, 99th percentile, effect render times, as JSON.
#include "shell/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace zep {

// frames_ and times_ grow together, one entry a frame, and Json reads both by the same index.
// Device time is kept only as a sum, since just its share of the whole is reported.
void FrameStats::AddFrame(double seconds, double deviceSeconds, float demoTime) {
    frames_.push_back(seconds);
    times_.push_back(demoTime);
    deviceSeconds_ += deviceSeconds;
}

void FrameStats::AddEffectRender(const std::string& name, double seconds) {
    // A name met for the first time gets a new entry starting at zero.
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
    // A copy is sorted, because frames_ must stay in drawing order to match times_.
    std::vector<double> sorted = frames_;
    std::sort(sorted.begin(), sorted.end());
    // The result is a measured frame, never a value between two. With 10 frames, p = 50 gives rank
    // 5, index 4; p = 99 gives 9.9, rounded up to rank 10, index 9, the slowest. p = 0 gives rank
    // 0, which is taken as index 0.
    const double rank = std::ceil(p / 100.0 * static_cast<double>(sorted.size()));
    size_t index = rank < 1.0 ? 0 : static_cast<size_t>(rank) - 1;
    if (index >= sorted.size()) index = sorted.size() - 1;
    return sorted[index] * 1000.0;
}

double FrameStats::OutsideDeviceShare() const {
    double total = 0.0;
    for (double f : frames_) total += f;
    if (total <= 0.0) return 0.0;
    // 2.0 s of frames with 1.5 s in the device gives 0.25. The clamp holds the share in range when
    // the two sums do not quite agree.
    return std::clamp(1.0 - deviceSeconds_ / total, 0.0, 1.0);
}

double FrameStats::ShadedPixelsPerFrame() const {
    if (shadedPixels_.empty()) return 0.0;
    double sum = 0.0;
    for (uint64_t n : shadedPixels_) sum += static_cast<double>(n);
    return sum / static_cast<double>(shadedPixels_.size());
}

double FrameStats::NanosecondsPerShadedPixel() const {
    const double perFrame = ShadedPixelsPerFrame();
    // Milliseconds times 1e6 are nanoseconds: a mean of 2 ms over 1000000 pixels gives 2 ns.
    return perFrame > 0.0 ? MeanMs() * 1e6 / perFrame : 0.0;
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
    // The keys are left out when nothing was counted; max_element would also have no element to
    // point to.
    if (!shadedPixels_.empty()) {
        j["shaded_pixels_per_frame"] = ShadedPixelsPerFrame();
        j["shaded_pixels_max"] = *std::max_element(shadedPixels_.begin(), shadedPixels_.end());
        j["ns_per_shaded_pixel"] = NanosecondsPerShadedPixel();
    }
    // Indices are sorted instead of times, so each slow frame can still be matched with its demo
    // time.
    std::vector<size_t> order(frames_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    const size_t slowest = std::min<size_t>(10, order.size());
    // Only the first entries are put in order, slowest first: times of 5, 9 and 7 ms give the
    // indices 1, 2, 0.
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(slowest), order.end(),
                      [this](size_t a, size_t b) { return frames_[a] > frames_[b]; });
    nlohmann::ordered_json worst = nlohmann::ordered_json::array();
    for (size_t i = 0; i < slowest; ++i) worst.push_back({{"t", times_[order[i]]}, {"ms", frames_[order[i]] * 1000.0}});
    j["slowest_frames"] = worst;
    nlohmann::ordered_json effects = nlohmann::ordered_json::object();
    // The map hands out the effects sorted by name, and the ordered JSON keeps that order.
    for (const auto& [name, t] : effects_) {
        effects[name] = {{"render_ms", t.seconds * 1000.0},
                         {"calls", t.calls},
                         {"mean_ms", t.calls ? t.seconds * 1000.0 / static_cast<double>(t.calls) : 0.0}};
    }
    j["effects"] = effects;
    return j.dump(2);
}

}  // namespace zep
