// The show's working folder: given, current, or installed.
#include "shell/data_dir.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "resources/zip_memory_io.h"

namespace zep {

bool HoldsShow(const std::string& folder) {
    std::error_code ec;
    const std::filesystem::path base(folder.empty() ? "." : folder);
    // An archive served from memory under that name (tests, fuzzing) counts as the file.
    const std::string archive = (base / "data.dat").lexically_normal().string();
    return std::filesystem::is_directory(base / "data", ec) || std::filesystem::is_regular_file(base / "data.dat", ec) ||
           FindMemoryArchive(archive.c_str()).bytes != nullptr;
}

std::string CurrentFolder() {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    return ec ? std::string(".") : here.string();
}

int EnterDataDirectory(const std::string& requested, const std::string& installed) {
    if (!requested.empty()) {
        if (chdir(requested.c_str()) != 0) {
            std::fprintf(stderr, "zep01: cannot enter the data folder %s: %s\n", requested.c_str(),
                         std::strerror(errno));
            return -1;
        }
        return 0;
    }
    if (HoldsShow(".")) return 0;
    if (!installed.empty() && HoldsShow(installed) && chdir(installed.c_str()) == 0) return 0;
    return 0;  // start-up reports the missing files
}

}  // namespace zep
