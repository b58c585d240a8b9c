// libFuzzer target: the program's whole start-up, a few frames and the shutdown, reading
// its data tree from an archive in memory, on a device that draws nothing. The input is a
// script, optionally followed by files of the tree, each after a line "=== PATH":
//   FXCOMMAND ESCENA_00 LOAD SCENE
//   === data/shaders/effects.txt
//   <SHADER> ...
// Its files replace or add to a small valid tree (see fuzz_world.h); the script is
// data/script.txt. The show runs at 10 frames per second for at most 4 s of demo time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "demosys/timeline.h"
#include "platform/clock/clock.h"
#include "platform/window/settings_dialog.h"
#include "shell/app.h"
#include "tests/fuzz/fresh_effects.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_world.h"

namespace {

constexpr int kFrames = 40;
constexpr unsigned kFps = 10;
const std::string kHeader = "=== ";

// The text before the first header line is the script (kept from the base tree when the
// input starts with a header); each header's file runs up to the newline before the next.
void AddInputFiles(zep::fuzz::MemoryTree& tree, const std::string& input) {
    std::string path = "data/script.txt";
    size_t bodyStart = 0;
    for (size_t lineStart = 0;;) {
        if (input.compare(lineStart, kHeader.size(), kHeader) == 0) {
            // The newline before a header ends the previous file and is not part of it.
            const size_t bodyEnd = lineStart > bodyStart ? lineStart - 1 : bodyStart;
            if (lineStart > 0) tree.Add(path, input.substr(bodyStart, bodyEnd - bodyStart));
            const size_t eol = input.find('\n', lineStart);
            const size_t pathEnd = eol == std::string::npos ? input.size() : eol;
            path = input.substr(lineStart + kHeader.size(), pathEnd - lineStart - kHeader.size());
            bodyStart = lineStart = eol == std::string::npos ? input.size() : eol + 1;
            if (eol == std::string::npos) break;
            continue;
        }
        const size_t eol = input.find('\n', lineStart);
        if (eol == std::string::npos) break;
        lineStart = eol + 1;
    }
    tree.Add(path, input.substr(bodyStart));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zep::fuzz::QuietReports();
    zep::fuzz::RequireEmptyDataFolder();
    return 0;
}

namespace {

uint64_t RunInput(const uint8_t* data, size_t size) {
    zep::fuzz::MemoryTree tree;
    zep::fuzz::AddBaseTree(tree);
    AddInputFiles(tree, std::string(reinterpret_cast<const char*>(data), size));
    if (tree.Serve("data.dat") != 0) return 0;

    zep::VirtualClock clock(0);
    zep::SetClockSource(&clock);
    zep::fuzz::UseFuzzDevice();
    zep::DemoSettings& settings = zep::Settings();
    settings = zep::DemoSettings{};
    settings.textSuffix = "_ENG.txt";
    zep::AppConfig& config = zep::Config();
    config = zep::AppConfig{};
    config.commandLineEmpty = false;
    config.headless = true;

    uint64_t digest = 0;
    if (zep::GxAppInit() == 0) {
        for (int frame = 0; frame < kFrames && zep::AppFrame() != 0; ++frame) clock.AdvanceFrame(kFps);
        digest = zep::fuzz::DeviceCallDigest();
    }
    zep::fuzz::RenewEffects();
    zep::AppShutdown();
    zep::ResetTimeline();
    zep::fuzz::StopUsingFuzzDevice();
    zep::SetClockSource(nullptr);
    tree.Unserve();
    return digest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zep::fuzz::RunInputChecked(RunInput, data, size);
    return 0;
}
