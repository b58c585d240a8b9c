// Running the player as a program in tests: its outcome, its frames as pictures.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string ReadAll(const fs::path& path);

// Runs argv with stdout and stderr into files of the scratch folder.
Outcome RunIn(const fs::path& dir, std::vector<std::string> argv);

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    bool ok() const { return w > 0; }
    // Red, green, blue at a point.
    std::array<int, 3> At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * w + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

Picture Load(const fs::path& path);
size_t CountFrames(const fs::path& folder);

// A scratch folder per test, named for the test and removed afterwards.
fs::path MakeScratchFolder();

}  // namespace e2e
