// zep01-inspect list DIR PATTERN: the paths a directory listing delivers, with data.dat.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "resources/vfs.h"
#include "tools/inspect/inspect_command.h"
#include "tools/inspect/inspect_text.h"

namespace {

using zep::inspect::EnterDirectoryOf;
using zep::inspect::Latin1;

// Lists the paths the virtual file system finds for a directory and pattern, and prints them as
// one JSON object; no match gives an empty array and still status 0.
int Run(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: zep01-inspect list DIR PATTERN\n");
        return 2;
    }
    zep::VfsInit();
    struct stat st {};
    // The archive is optional and looked up in the current working directory; without it the
    // listing goes on with no zip provider added.
    if (stat("data.dat", &st) == 0) zep::AddProvider(zep::kProviderZip, "data.dat");
    nlohmann::json paths = nlohmann::json::array();
    if (zep::VfsFindFirst(args[0].c_str(), args[1].c_str())) {
        char buffer[zep::kVfsPathSize];
        while (zep::VfsFindNext(buffer)) paths.push_back(Latin1(buffer));
    }
    // Closed whether or not the search found anything.
    zep::VfsFindClose();
    zep::VfsShutdown();
    std::printf("%s\n", nlohmann::json{{"paths", paths}}.dump().c_str());
    return 0;
}

zep::inspect::InspectCommand command("list", "DIR PATTERN", Run);

}  // namespace
