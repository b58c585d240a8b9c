// packdata FOLDER ARCHIVE: packs a data folder into the archive the demo reads (data.dat).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/packdata/pack_writer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: packdata FOLDER ARCHIVE\n");
        return 2;
    }
    std::vector<zep::pack::PackEntry> entries;
    std::string error;
    if (zep::pack::CollectEntries(argv[1], entries, error) != 0 ||
        zep::pack::WriteArchive(argv[2], entries, error) != 0) {
        std::fprintf(stderr, "packdata: %s\n", error.c_str());
        return 1;
    }
    std::printf("packdata: %zu entries into %s\n", entries.size(), argv[2]);
    return 0;
}
