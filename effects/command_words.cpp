// Splits an effect command into its words at blanks and tabs.
#include "effects/command_words.h"

#include <cstdlib>
#include <cstring>

#include "demosys/command_checks.h"
#include "resources/vfs.h"

namespace zep {

namespace {
bool IsSeparator(char c) { return c == ' ' || c == '\t'; }
}  // namespace

CommandWords::CommandWords(const char* text, const char* effectName) : effectName_(effectName) {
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

int CommandWords::Int(size_t i) const { return CommandInt(effectName_, (*this)[0], (*this)[i]); }

float CommandWords::Real(size_t i) const { return CommandReal(effectName_, (*this)[0], (*this)[i]); }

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
