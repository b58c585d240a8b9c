// Helpers the inspect sub-commands share.
#include "tools/inspect/inspect_text.h"

#include <unistd.h>

namespace zep::inspect {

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
    const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    if (chdir(dir.c_str()) != 0) return path;
    return path.substr(slash + 1);
}

}  // namespace zep::inspect
