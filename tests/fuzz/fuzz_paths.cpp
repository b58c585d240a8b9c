// libFuzzer target: the path functions of the file system and both wildcard matchers,
// checked against what their results must be. The input is a path, a NUL byte, a pattern.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/find_files.h"
#include "resources/vfs.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The whole-name wildcard rule ('*' any run, '?' one character, ASCII case ignored) as a
// table over every prefix pair: slow, plainly right, and independent of the matcher.
bool ReferenceWildcard(const std::string& name, const std::string& pattern) {
    const size_t n = name.size(), m = pattern.size();
    std::vector<std::vector<char>> ok(m + 1, std::vector<char>(n + 1, 0));
    ok[0][0] = 1;
    for (size_t i = 1; i <= m; ++i) {
        const char p = pattern[i - 1];
        ok[i][0] = p == '*' && ok[i - 1][0];
        for (size_t j = 1; j <= n; ++j) {
            if (p == '*') ok[i][j] = ok[i - 1][j] || ok[i][j - 1];
            else ok[i][j] = ok[i - 1][j - 1] && (p == '?' || Lower(p) == Lower(name[j - 1]));
        }
    }
    return ok[m][n];
}

// `out` is a kVfsPathSize buffer prefilled with a mark; a result is a terminated string in it.
size_t CheckedLength(const char* out) {
    const void* end = std::memchr(out, 0, zep::kVfsPathSize);
    if (!end) __builtin_trap();
    return static_cast<size_t>(static_cast<const char*>(end) - out);
}

void CheckPathFunctions(const std::string& in) {
    const char* p = in.c_str();
    char out[zep::kVfsPathSize];
    std::memset(out, 'X', sizeof out);
    if (zep::NormalisePath(out, p) == 0) {
        const std::string normal(out, CheckedLength(out));
        for (size_t i = 0; i < normal.size(); ++i) {
            if ((normal[i] >= 'A' && normal[i] <= 'Z') || normal[i] == '\\') __builtin_trap();
            if (normal[i] == '/' && i + 1 < normal.size() && normal[i + 1] == '/') __builtin_trap();
        }
        char again[zep::kVfsPathSize];
        if (zep::NormalisePath(again, normal.c_str()) != 0 || normal != again) __builtin_trap();  // idempotent
    } else if (out[0] != 0) {
        __builtin_trap();
    }

    std::memset(out, 'X', sizeof out);
    if (zep::DirectoryOf(out, p) == 0) {
        const size_t n = CheckedLength(out);
        // Up to and including the last separator.
        if (in.compare(0, n, out) != 0 || (n > 0 && !IsSeparator(out[n - 1]))) __builtin_trap();
        for (size_t i = n; i < in.size(); ++i)
            if (IsSeparator(in[i])) __builtin_trap();
    } else if (out[0] != 0) {
        __builtin_trap();
    }

    std::memset(out, 'X', sizeof out);
    if (zep::StemOf(out, p) == 0) {
        const std::string stem(out, CheckedLength(out));
        if (in.find(stem) == std::string::npos) __builtin_trap();
        for (char c : stem)
            if (IsSeparator(c)) __builtin_trap();
    } else if (out[0] != 0) {
        __builtin_trap();
    }

    std::memset(out, 'X', sizeof out);
    if (zep::StripExtension(out, p) == 0) {
        const size_t n = CheckedLength(out);
        if (in.compare(0, n, out) != 0 || (n < in.size() && in[n] != '.')) __builtin_trap();
    } else if (out[0] != 0) {
        __builtin_trap();
    }

    std::memset(out, 'X', sizeof out);
    out[0] = 'M';
    out[1] = 0;
    if (zep::ExtensionOf(out, p) == 0) {
        const std::string extension(out, CheckedLength(out));
        // Untouched, or a suffix of the input after a dot (or empty).
        if (extension != "M" || in.find('.') != std::string::npos) {
            if (extension.size() > in.size() || in.compare(in.size() - extension.size(), extension.size(), extension) != 0)
                __builtin_trap();
        }
    } else if (out[0] != 0) {
        __builtin_trap();
    }
}

void CheckMatchers(const std::string& name, const std::string& pattern) {
    const bool plain = zep::WildcardMatch(name.c_str(), pattern.c_str());
    if (name.size() <= 64 && pattern.size() <= 64 && plain != ReferenceWildcard(name, pattern)) __builtin_trap();
    if (!zep::WildcardMatch(name.c_str(), name.c_str())) __builtin_trap();  // every name matches itself

    const bool archive = zep::ArchivePatternMatch(name.c_str(), pattern.c_str());
    if (pattern.find_first_of("*?") == std::string::npos && archive != (name == pattern)) __builtin_trap();
    if (!zep::ArchivePatternMatch(name.c_str(), "*")) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string all(reinterpret_cast<const char*>(data), size);
    const size_t nul = all.find('\0');
    const std::string path = all.substr(0, nul);
    std::string pattern = nul == std::string::npos ? "*" : all.substr(nul + 1);
    pattern = pattern.substr(0, pattern.find('\0'));
    CheckPathFunctions(path);
    CheckMatchers(path, pattern);
    return 0;
}
