// Live frames: a text header and raw pixels over a pipe.
#include "shell/live_frame.h"

#include <cstdio>

#include "demosys/effect.h"
#include "shell/child_process.h"

namespace zep {

namespace {

// Carries a frame over a byte stream as one text line followed by its pixels, four bytes each.
// Parsing the line sizes the pixel buffer, and that size tells ReadLiveFrame how many bytes
// follow, which leaves the stream at the next header.
constexpr uint32_t kMaxSide = 8192;

}  // namespace

std::string LiveFrameHeader(const LiveFrame& f) {
    char line[160];
    std::snprintf(line, sizeof line, "ZEPFRAME %u %u %.6f %d %d %.6f %d ", f.width, f.height,
                  static_cast<double>(f.demoTime), f.order, f.row, static_cast<double>(f.streamSeconds),
                  f.stream ? 1 : 0);
    // The layers stay out of the fixed buffer because their length varies, and go last because
    // they contain spaces: the parser takes the rest of the line.
    return line + (f.layers.empty() ? std::string("-") : f.layers) + "\n";
}

bool ParseLiveFrameHeader(const std::string& line, LiveFrame& f) {
    unsigned w = 0, h = 0;
    double t = 0.0, seconds = 0.0;
    int order = -1, row = -1, stream = 0, used = 0;
    // %n stores where the layers text begins but is not counted in the result, so a full header
    // gives 7.
    if (std::sscanf(line.c_str(), "ZEPFRAME %u %u %lf %d %d %lf %d %n", &w, &h, &t, &order, &row, &seconds, &stream,
                    &used) < 7 ||
        w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || used <= 0)
        return false;
    // f is untouched up to here, so a rejected line leaves it as it was.
    f.width = w;
    f.height = h;
    f.demoTime = static_cast<float>(t);
    f.order = order;
    f.row = row;
    f.streamSeconds = static_cast<float>(seconds);
    f.stream = stream != 0;
    f.layers = line.substr(static_cast<size_t>(used));
    while (!f.layers.empty() && (f.layers.back() == '\n' || f.layers.back() == '\r')) f.layers.pop_back();
    f.pixels.resize(static_cast<size_t>(w) * h);
    return true;
}

int WriteLiveFrame(int fd, const LiveFrame& frame) {
    const std::string header = LiveFrameHeader(frame);
    if (WriteFully(fd, header.data(), header.size()) != 0) return -1;
    // pixels must hold exactly width * height entries, or the reader looks for the next header in
    // the wrong place.
    return WriteFully(fd, frame.pixels.data(), frame.pixels.size() * 4);
}

bool ReadLiveFrame(int fd, LiveFrame& frame) {
    std::string line;
    char c = 0;
    // The header is short; read it a byte at a time so no pixel is taken with it.
    while (line.size() < 4096) {
        if (ReadFully(fd, &c, 1) != 0) return false;
        if (c == '\n') break;
        line += c;
    }
    if (!ParseLiveFrameHeader(line, frame)) return false;
    return ReadFully(fd, frame.pixels.data(), frame.pixels.size() * 4) == 0;
}

// Walks the whole list once per layer, so names are grouped by layer and keep list order within
// it.
std::string ActiveEffectsByLayer() {
    std::string out;
    for (int layer = 0; layer < kLayerCount; ++layer) {
        std::string names;
        for (ActiveNode* n = ActiveListHead(); n; n = n->next) {
            const Effect* e = n->effect;
            if (e->owner || e->layer != layer) continue;
            if (!names.empty()) names += ',';
            names += e->name;
        }
        if (names.empty()) continue;
        if (!out.empty()) out += ' ';
        out += std::to_string(layer) + ":" + names;
    }
    return out.empty() ? "-" : out;
}

}  // namespace zep
