// libFuzzer target: the program's command line. The input is the arguments, each ended by
// a NUL byte; what the parser accepts must hold values in their stated ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words{"zep01"};
    std::string word;
    for (size_t i = 0; i < size && words.size() < 64; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (!word.empty() && words.size() < 64) words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);

    zep::CommandLine cl;
    std::string error;
    if (zep::ParseCommandLine(static_cast<int>(words.size()), argv.data(), cl, &error) != 0) {
        if (error.empty()) __builtin_trap();  // every refusal says why
        return 0;
    }
    if (cl.argumentCount != static_cast<int>(words.size()) - 1) __builtin_trap();
    if (cl.fps < 1 || cl.fps > 1000) __builtin_trap();
    if (cl.width < 16 || cl.width > 8192 || cl.height < 16 || cl.height > 8192) __builtin_trap();
    if (!(cl.until == -1.0 || (cl.until >= 0.0 && std::isfinite(cl.until)))) __builtin_trap();
    for (const zep::ShotRequest& shot : cl.shots)
        if (!(shot.time >= 0.0 && std::isfinite(shot.time)) || shot.file.empty()) __builtin_trap();
    if ((cl.bench || !cl.capture.empty()) && !cl.headless) __builtin_trap();
    if (cl.script.empty()) __builtin_trap();
    (void)zep::CaptureKindOf(cl.capture);
    return 0;
}
