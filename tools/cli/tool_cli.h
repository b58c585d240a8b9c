// The command-line conventions every authoring tool shares: --help and --version answer
// on stdout with status 0; a bad command line is one line on stderr and status 2; a
// failure on the way is one line on stderr and status 1.
#pragma once
#include <string>
#include <vector>

namespace zep::tools {

constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2;

// The project's version, as CMake's project() states it.
const char* ProjectVersion();

// For an argument "--help" or "-h" prints `usage` on stdout, for "--version" prints
// "TOOL VERSION"; both answer kExitOk. Any other argument answers -1.
int AnswerStandardOption(const char* tool, const std::string& argument, const char* usage);

// For a tool that takes only file names: answers --help and --version, refuses any
// other option, and collects the rest into `files`. -1 to go on, else the exit status.
int ReadFileArguments(const char* tool, int argc, char** argv, const char* usage, std::vector<std::string>& files);

// "TOOL: MESSAGE (TOOL --help shows the usage)" on stderr; answers kExitUsage.
int UsageError(const char* tool, const std::string& message);

// "TOOL: MESSAGE" on stderr; answers kExitFailed.
int Failure(const char* tool, const std::string& message);

// "TOOL: warning: MESSAGE" on stderr.
void Warning(const char* tool, const std::string& message);

// Whole-text numbers: false for an empty text, trailing characters or a value out of range.
bool ParseFloat(const char* text, float& out);
bool ParseInt(const char* text, long& out);

}  // namespace zep::tools
