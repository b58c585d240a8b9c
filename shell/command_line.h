// The program's command line: options and their parsing.
#pragma once
#include <string>
#include <vector>

namespace zep {

struct ShotRequest {
    double time = 0.0;  // demo seconds: the first frame at or after it is saved
    std::string file;   // PNG file
};

struct CommandLine {
    bool help = false;
    bool version = false;
    bool noDialog = false;
    const char* textSuffix = "_ENG.txt";  // --lang eng|esp|cat
    bool sixteenBit = true;                // --bpp 16|32
    bool antialias = true;                 // --aa on|off
    std::string dataDir;                   // --data DIR; empty: the default search
    std::string script = "Data/Script.txt";  // --script PATH, inside the data tree
    bool headless = false;                 // --headless, or implied by --capture/--bench
    std::string capture;                   // --capture OUT
    int fps = 60;                          // --fps N
    int width = 640, height = 480;         // --size WxH
    double until = -1.0;                   // --until SECONDS; negative: to the end
    std::vector<ShotRequest> shots;        // --shot T:FILE, repeatable
    bool trace = false;
    bool bench = false;
    bool check = false;
    int argumentCount = 0;                 // any argument at all forces a window
};

enum class CaptureKind { kNone, kVideo, kFrames };

// .mp4, .mkv, .webm (any case) are videos; anything else is a folder of PNG frames.
CaptureKind CaptureKindOf(const std::string& out);

// Parses argv[1..argc-1]. Returns 0, or -1 with a one-line reason in *error.
int ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string* error);

// The text printed by --help.
const char* UsageText();

}  // namespace zep
