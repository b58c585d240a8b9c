// libFuzzer target: an archive made of the fuzzer's bytes, opened, listed and read whole.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "resources/zip_provider.h"

namespace {

// One scratch file per process; minizip reads archives by path.
const std::string& ArchivePath() {
    static const std::string path = "/tmp/fuzz_zip_" + std::to_string(getpid()) + ".zip";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(ArchivePath().c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    zep::ZipProvider provider;
    if (provider.OpenArchive(ArchivePath().c_str()) == 0) {
        const std::string dir = provider.ArchiveDir();
        int opened = 0;
        for (const auto& entry : provider.Entries()) {
            if (++opened > 8) break;
            zep::VfsFile* file = provider.OpenEntry((dir + entry.name).c_str(), "rb");
            if (!file) continue;
            if (file->Seek(0, 2) == 0) {
                const long length = file->Tell();
                if (length >= 0 && length <= (1 << 20) && file->Seek(0, 0) == 0) {
                    std::vector<char> bytes(static_cast<size_t>(length) + 1);
                    file->Read(bytes.data(), 1, bytes.size());
                }
            }
            char line[16];
            file->Seek(0, 0);
            file->Gets(line, sizeof line);
            zep::CloseFile(file);
        }
        if (!provider.Entries().empty() && provider.FindFirst((dir + provider.Entries()[0].name).c_str(), "*")) {
            char path[zep::kVfsPathSize];
            while (provider.FindNext(path)) {
            }
        }
    }
    std::remove(ArchivePath().c_str());
    return 0;
}
