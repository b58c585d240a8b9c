// One frame of a live run as it travels from the process that draws it to the one that
// shows it: a header line with the show's state, then the pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zep {

struct LiveFrame {
    uint32_t width = 0, height = 0;
    float demoTime = 0.0f;
    int32_t order = -1, row = -1;  // the module's position, -1 without one
    float streamSeconds = -1.0f;   // the MP3's position
    bool stream = false;           // the MP3 paces the show (else the module, if any)
    // The effects drawn, by layer: "0:TUNEL,IMAGE_00 6:IMAGE_01" ("-" for none).
    std::string layers = "-";
    std::vector<uint32_t> pixels;  // ARGB, rows top first
};

// "ZEPFRAME W H TIME ORDER ROW SECONDS STREAM LAYERS\n".
std::string LiveFrameHeader(const LiveFrame& frame);
// Reads a header line into frame (pixels sized, not filled). False when it is none.
bool ParseLiveFrameHeader(const std::string& line, LiveFrame& frame);

// Writes header and pixels to fd. 0, or -1 when the reader has gone.
int WriteLiveFrame(int fd, const LiveFrame& frame);
// Reads the next whole frame from fd, blocking; false at the end of the stream or on a
// malformed header.
bool ReadLiveFrame(int fd, LiveFrame& frame);

// The effects of the active list by layer, as LiveFrame::layers has them.
std::string ActiveEffectsByLayer();

}  // namespace zep
