// Helpers the inspect sub-commands share.
#include "tools/inspect/inspect_text.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace zep::inspect {

// Turns engine text and floats into forms that JSON can carry, and holds the directory change and
// the refusal line that the commands share. PrintRefusal calls Latin1 itself, so it must be given
// raw bytes; text already converted would be encoded twice.
std::string Latin1(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string EnterDirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return path;
    // For "/a.txt" the part before the slash is empty, so the root has to be named outright.
    const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    // The working directory is unchanged on failure, so the full path still holds.
    if (chdir(dir.c_str()) != 0) return path;
    return path.substr(slash + 1);
}

double ShortestDecimal(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);
    char text[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        const double parsed = std::strtod(text, nullptr);
        if (static_cast<float>(parsed) == value) return parsed;
    }
    return static_cast<double>(value);
}

int PrintRefusal(const std::string& message) {
    const nlohmann::json j = {{"ok", false}, {"message", Latin1(message)}};
    std::printf("%s\n", j.dump().c_str());
    return 1;
}

}  // namespace zep::inspect
