// The command-line conventions every authoring tool shares.
#include "tools/cli/tool_cli.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#ifndef ZEP_VERSION
// Gives the tools one way to answer standard options, report errors and read numbers. Helpers that
// print an error also return the matching exit status, so a caller can report and return in one
// statement. A result of -1 from the argument helpers means "carry on", which can't be confused
// with an exit status.
#define ZEP_VERSION "0"
#endif

namespace zep::tools {

const char* ProjectVersion() { return ZEP_VERSION; }

int AnswerStandardOption(const char* tool, const std::string& argument, const char* usage) {
    if (argument == "--help" || argument == "-h") {
        std::fputs(usage, stdout);
        return kExitOk;
    }
    if (argument == "--version") {
        std::printf("%s %s\n", tool, ProjectVersion());
        return kExitOk;
    }
    return -1;
}

int ReadFileArguments(const char* tool, int argc, char** argv, const char* usage, std::vector<std::string>& files) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const int answered = AnswerStandardOption(tool, a, usage);
        if (answered >= 0) return answered;
        // A lone "-" is refused too, while an empty argument passes as a file name.
        if (!a.empty() && a[0] == '-') return UsageError(tool, "unknown option " + a);
        files.push_back(a);
    }
    return -1;
}

int UsageError(const char* tool, const std::string& message) {
    std::fprintf(stderr, "%s: %s (%s --help shows the usage)\n", tool, message.c_str(), tool);
    return kExitUsage;
}

int Failure(const char* tool, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
    return kExitFailed;
}

void Warning(const char* tool, const std::string& message) {
    std::fprintf(stderr, "%s: warning: %s\n", tool, message.c_str());
}

bool ParseFloat(const char* text, float& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    // Cleared first because strtof sets errno on a range error but doesn't reset it on success.
    errno = 0;
    const float v = std::strtof(text, &end);
    // "1.5x" stops at the x, and "inf" or "nan" parse but aren't finite; out keeps its old value
    // in each case.
    if (*end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool ParseInt(const char* text, long& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    // Base 10 is fixed: "010" gives 10, and "0x10" is refused at the x.
    const long v = std::strtol(text, &end, 10);
    if (*end != '\0' || errno == ERANGE) return false;
    out = v;
    return true;
}

}  // namespace zep::tools
