// zep01-inspect read PATH: the bytes OpenFile delivers, with data.dat as provider.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "resources/vfs.h"
#include "tools/inspect/inspect_command.h"

namespace {

// Copies one file's bytes to standard output unchanged: it starts the file system, adds the
// archive when there is one, reads everything into memory and shuts down before writing.
int Run(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: zep01-inspect read PATH\n");
        return 2;
    }
    zep::VfsInit();
    struct stat st {};
    // Without data.dat in the working directory no zip provider is added, and the read still goes
    // ahead.
    if (stat("data.dat", &st) == 0) zep::AddProvider(zep::kProviderZip, "data.dat");
    std::vector<uint8_t> bytes;
    const int result = zep::ReadWholeFile(args[0].c_str(), bytes);
    zep::VfsShutdown();
    if (result != 0) {
        std::fprintf(stderr, "zep01-inspect read: no file %s\n", args[0].c_str());
        return 1;
    }
    // An empty file prints nothing and still exits 0.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return 0;
}

zep::inspect::InspectCommand command("read", "PATH", Run);

}  // namespace
