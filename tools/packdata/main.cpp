// packdata FOLDER ARCHIVE: packs a data folder into the archive the demo reads (data.dat).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/cli/tool_cli.h"
#include "tools/packdata/pack_writer.h"

namespace {

constexpr const char* kTool = "packdata";
constexpr const char* kUsage =
    "usage: packdata FOLDER ARCHIVE\n"
    "Packs every file under FOLDER (a show's data/ folder) into the zip ARCHIVE the demo\n"
    "reads after plain files (data.dat); entry names start with FOLDER's own name and are\n"
    "lower-cased, as the demo looks them up.\n"
    "  --help, --version\n"
    "Exit status: 0 written, 1 a file cannot be read or the archive written, 2 bad command line.\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace zep;
    std::vector<std::string> files;
    // A non-negative result is the exit status of a command line already dealt with; a negative
    // one means carry on with the collected arguments.
    const int answered = tools::ReadFileArguments(kTool, argc, argv, kUsage, files);
    if (answered >= 0) return answered;
    if (files.size() != 2) return tools::UsageError(kTool, "needs a FOLDER and an ARCHIVE");
    std::vector<pack::PackEntry> entries;
    std::string error;
    // The || stops at the first failure, so no archive is started from a folder that could not be
    // collected, and error holds the message of the step that failed.
    if (pack::CollectEntries(files[0], entries, error) != 0 || pack::WriteArchive(files[1], entries, error) != 0)
        return tools::Failure(kTool, error);
    // Directories count too: a folder holding one file reports 2 entries.
    std::printf("packdata: %zu entries into %s\n", entries.size(), files[1].c_str());
    return 0;
}
