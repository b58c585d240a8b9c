// Packing a folder into a zip archive that the file system's zip provider serves.
#pragma once
#include <string>
#include <vector>

namespace zep::pack {

struct PackEntry {
    std::string name;    // in the archive: lower case, '/' between parts, "/" at the end of directories
    std::string source;  // the file on disk; empty for directories
};

// Every directory and regular file under `folder`, named by the folder's own name and the
// path below it (a folder "data" gives "data/", "data/script.txt", ...), in name order.
// -1 with a message in `error` when the folder cannot be read, two names differ only in
// case, or a name would not fit a 255-character path.
int CollectEntries(const std::string& folder, std::vector<PackEntry>& entries, std::string& error);

// Writes the entries (files deflated, directories as empty entries, one fixed timestamp so
// that equal trees give equal archives) to `archive`, replacing it. 0 or -1 with `error`.
int WriteArchive(const std::string& archive, const std::vector<PackEntry>& entries, std::string& error);

}  // namespace zep::pack
