// libFuzzer target: the fuzzer's bytes as an archive in memory, indexed, listed and every
// entry read whole, line by line and through seeks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "resources/zip_provider.h"

namespace {

void ReadEntry(zep::VfsFile& file) {
    if (file.Seek(0, 2) == 0) {
        const long length = file.Tell();
        if (length >= 0 && length <= (1 << 20) && file.Seek(0, 0) == 0) {
            std::vector<char> bytes(static_cast<size_t>(length) + 1);
            file.Read(bytes.data(), 1, bytes.size());
        }
    }
    file.Seek(-3, 2);
    file.Seek(1, 1);
    char line[16];
    file.Seek(0, 0);
    for (int i = 0; i < 4 && file.Gets(line, sizeof line); ++i) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // libFuzzer hands over an exact-size copy: any read past the archive is seen.
    zep::ZipProvider provider;
    if (provider.OpenArchive(data, size, "pack/data.dat") != 0) return 0;
    const std::string dir = provider.ArchiveDir();
    int opened = 0;
    for (const auto& entry : provider.Entries()) {
        if (++opened > 8) break;
        zep::VfsFile* file = provider.OpenEntry((dir + entry.name).c_str(), "rb");
        if (!file) continue;
        ReadEntry(*file);
        zep::CloseFile(file);
    }
    for (size_t i = 0; i < provider.Entries().size() && i < 2; ++i) {
        const std::string listed = dir + provider.Entries()[i].name;
        if (provider.FindFirst(listed.c_str(), i == 0 ? "*" : "*.t?t")) {
            char path[zep::kVfsPathSize];
            while (provider.FindNext(path)) {
            }
            provider.FindClose();
        }
    }
    return 0;
}
