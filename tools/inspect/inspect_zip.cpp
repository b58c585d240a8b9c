// zep01-inspect zip ARCHIVE: the entry index the zip provider builds, in its order.
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "resources/zip_provider.h"
#include "tools/inspect/inspect_command.h"
#include "tools/inspect/inspect_text.h"

namespace {

using zep::inspect::EnterDirectoryOf;
using zep::inspect::Latin1;

// Opens an archive directly with a zip provider, without starting the file system, and prints
// either its entries or a refusal as one line of JSON. The provider stays alive until Run returns,
// so its entries can be read in place.
int Run(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: zep01-inspect zip ARCHIVE\n");
        return 2;
    }
    zep::ZipProvider provider;
    nlohmann::json out;
    const bool opened = provider.OpenArchive(args[0].c_str()) == 0;
    if (!opened) {
        out = {{"ok", false}, {"message", "not a zip archive the demo reads: " + Latin1(args[0])}};
    } else {
        nlohmann::json entries = nlohmann::json::array();
        for (const auto& e : provider.Entries())
            entries.push_back({{"name", Latin1(e.name)}, {"entryNumber", e.entryNumber}, {"directoryOffset", e.directoryOffset}});
        out = {{"ok", true}, {"entries", entries}};
    }
    // dump throws on text that is not UTF-8, which is why the names and the path went through
    // Latin1 first.
    std::printf("%s\n", out.dump().c_str());
    return opened ? 0 : 1;
}

zep::inspect::InspectCommand command("zip", "ARCHIVE", Run);

}  // namespace
