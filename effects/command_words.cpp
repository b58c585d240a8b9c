// Splits an effect command into its words at blanks and tabs.
#include "effects/command_words.h"

#include <climits>
#include <cstdlib>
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

int CommandWords::Int(size_t i) const {
    const long value = std::strtol((*this)[i], nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

float CommandWords::Real(size_t i) const { return static_cast<float>(std::atof((*this)[i])); }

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
