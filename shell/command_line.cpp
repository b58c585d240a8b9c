// Command-line parsing: every option checked, numbers whole and in range.
#include "shell/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace zep {

namespace {

bool ParseInt(const char* text, int low, int high, int& out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

bool ParseSeconds(const char* text, double& out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value < 0.0) return false;
    out = value;
    return true;
}

bool ParseSize(const char* text, int& w, int& h) {
    const char* x = text ? std::strpbrk(text, "xX") : nullptr;
    if (!x) return false;
    const std::string left(text, static_cast<size_t>(x - text));
    return ParseInt(left.c_str(), 16, 8192, w) && ParseInt(x + 1, 16, 8192, h);
}

bool EndsWithNoCase(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

}  // namespace

CaptureKind CaptureKindOf(const std::string& out) {
    if (out.empty()) return CaptureKind::kNone;
    if (EndsWithNoCase(out, ".mp4") || EndsWithNoCase(out, ".mkv") || EndsWithNoCase(out, ".webm")) {
        return CaptureKind::kVideo;
    }
    return CaptureKind::kFrames;
}

int ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return -1;
    };
    out = CommandLine{};
    out.argumentCount = argc > 1 ? argc - 1 : 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        // Options that take a value read the next argument.
        auto value = [&](const char*& v) {
            if (i + 1 >= argc || !argv[i + 1]) return false;
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--version") {
            out.version = true;
        } else if (arg == "--no-dialog") {
            out.noDialog = true;
        } else if (arg == "--headless") {
            out.headless = true;
        } else if (arg == "--trace") {
            out.trace = true;
        } else if (arg == "--bench") {
            out.bench = true;
        } else if (arg == "--check") {
            out.check = true;
        } else if (arg == "--lang") {
            if (!value(v)) return fail("--lang needs eng, esp or cat");
            if (std::strcmp(v, "eng") == 0) out.textSuffix = "_ENG.txt";
            else if (std::strcmp(v, "esp") == 0) out.textSuffix = "_ESP.txt";
            else if (std::strcmp(v, "cat") == 0) out.textSuffix = "_CAT.txt";
            else return fail(std::string("--lang: unknown language '") + v + "' (eng, esp or cat)");
        } else if (arg == "--bpp") {
            if (!value(v)) return fail("--bpp needs 16 or 32");
            if (std::strcmp(v, "16") == 0) out.sixteenBit = true;
            else if (std::strcmp(v, "32") == 0) out.sixteenBit = false;
            else return fail(std::string("--bpp: '") + v + "' is not 16 or 32");
        } else if (arg == "--aa") {
            if (!value(v)) return fail("--aa needs on or off");
            if (std::strcmp(v, "on") == 0) out.antialias = true;
            else if (std::strcmp(v, "off") == 0) out.antialias = false;
            else return fail(std::string("--aa: '") + v + "' is not on or off");
        } else if (arg == "--data") {
            if (!value(v) || !*v) return fail("--data needs a directory");
            out.dataDir = v;
        } else if (arg == "--script") {
            if (!value(v) || !*v) return fail("--script needs a script path (e.g. data/script_module.txt)");
            out.script = v;
        } else if (arg == "--capture") {
            if (!value(v) || !*v) return fail("--capture needs an output file or folder");
            out.capture = v;
            out.headless = true;
        } else if (arg == "--fps") {
            if (!value(v) || !ParseInt(v, 1, 1000, out.fps)) return fail("--fps needs a whole number from 1 to 1000");
        } else if (arg == "--size") {
            if (!value(v) || !ParseSize(v, out.width, out.height)) {
                return fail("--size needs WxH, each from 16 to 8192 (e.g. 640x480)");
            }
        } else if (arg == "--until") {
            if (!value(v) || !ParseSeconds(v, out.until)) return fail("--until needs a number of seconds >= 0");
        } else if (arg == "--shot") {
            if (!value(v)) return fail("--shot needs T:FILE");
            const char* colon = std::strchr(v, ':');
            ShotRequest shot;
            if (!colon || colon[1] == '\0' || !ParseSeconds(std::string(v, static_cast<size_t>(colon - v)).c_str(), shot.time)) {
                return fail(std::string("--shot: '") + v + "' is not T:FILE with T in seconds");
            }
            shot.file = colon + 1;
            out.shots.push_back(shot);
        } else {
            return fail("unknown argument '" + arg + "' (see --help)");
        }
    }
    if (out.bench) out.headless = true;
    if (out.bench && !out.capture.empty()) return fail("--bench and --capture cannot be combined");
    return 0;
}

const char* UsageText() {
    return "usage: zep01 [options]\n"
           "With no arguments the settings dialog opens, then the show plays.\n"
           "Any argument forces windowed mode.\n"
           "  --no-dialog          no dialog; settings from --lang, --bpp, --aa\n"
           "  --lang eng|esp|cat   language of the texts (default eng)\n"
           "  --bpp 16|32          bits per pixel (default 16)\n"
           "  --aa on|off          antialiasing (default on)\n"
           "  --data DIR           folder holding data/ and data.dat\n"
           "  --script PATH        the script to play (default Data/Script.txt), e.g.\n"
           "                       data/script_module.txt, the show over its module with SYNC\n"
           "  --headless           no window, no sound device; runs as fast as it can\n"
           "  --capture OUT        as --headless, writing every frame: OUT.mp4|.mkv|.webm is a\n"
           "                       video with the music, anything else a folder of PNG frames\n"
           "  --fps N              frames per second of headless runs (default 60)\n"
           "  --size WxH           back-buffer size of headless runs (default 640x480)\n"
           "  --until SECONDS      end a headless run at that demo time\n"
           "  --shot T:FILE        save the first frame at demo time >= T as PNG (repeatable)\n"
           "  --trace              trace lines on stderr\n"
           "  --bench              headless run printing frame-time statistics as JSON\n"
           "  --check              load everything the script names, report problems, exit\n"
           "  --help, --version\n"
           "Exit status: 0 the show ended, 1 start-up or run-time error, 2 bad command line.\n";
}

}  // namespace zep
