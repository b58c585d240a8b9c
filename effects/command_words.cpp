// Splits an effect command into its words at blanks and tabs.
#include "effects/command_words.h"

#include <cstring>

#include "resources/vfs.h"

namespace zep {

namespace {
bool IsSeparator(char c) { return c == ' ' || c == '\t'; }
}  // namespace

CommandWords::CommandWords(const char* text) {
    if (!text) return;
    const char* p = text;
    while (*p) {
        while (*p && IsSeparator(*p)) ++p;
        const char* start = p;
        while (*p && !IsSeparator(*p)) ++p;
        if (p != start) words_.emplace_back(start, p);
    }
}

bool CommandWords::Is(size_t i, const char* keyword) const {
    return i < words_.size() && words_[i] == keyword;
}

const char* CommandWords::Remainder(const char* text) {
    if (!text) return "";
    const char* p = text;
    while (*p && IsSeparator(*p)) ++p;
    while (*p && !IsSeparator(*p)) ++p;
    if (*p) ++p;
    return p;
}

std::string StemPath(const char* directory, const char* name) {
    char stem[kVfsPathSize];
    if (StemOf(stem, name) != 0) stem[0] = '\0';
    return std::string(directory) + stem;
}

}  // namespace zep
