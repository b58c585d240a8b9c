// Packing a folder into a zip archive with minizip's writing side.
#include "tools/packdata/pack_writer.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

namespace zep::pack {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxPath = 255;

// Changes only ASCII A to Z, whatever the locale; other bytes, such as those of UTF-8 sequences,
// pass through unchanged.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// On failure entries may hold part of the listing, so use it only after a 0 result.
int CollectEntries(const std::string& folder, std::vector<PackEntry>& entries, std::string& error) {
    entries.clear();
    std::error_code ec;
    const fs::path root = fs::path(folder).lexically_normal();
    fs::path base = root.filename();
    // A trailing slash leaves the filename empty: "shows/data/" takes "data" from its parent path.
    // A bare "/" still gives no name and is refused below.
    if (base.empty()) base = root.parent_path().filename();
    if (!fs::is_directory(root, ec) || base.empty()) {
        error = "not a folder: " + folder;
        return -1;
    }
    std::map<std::string, std::string> seen;  // lower-cased name -> name on disk
    // Both directories and files go through here, so each name gets the same lower-casing, length
    // limit and duplicate check. A directory's closing slash counts towards the 255.
    auto add = [&](const std::string& onDisk, const std::string& source) {
        const std::string name = Lower(onDisk);
        if (name.size() > kMaxPath) {
            error = "name longer than 255 characters: " + onDisk;
            return false;
        }
        // Lower-casing would merge "A.txt" and "a.txt" into one entry name; emplace keeps the
        // first spelling so the message can show both.
        auto [it, inserted] = seen.emplace(name, onDisk);
        if (!inserted) {
            error = "names differ only in case: " + it->second + " and " + onDisk;
            return false;
        }
        entries.push_back({name, source});
        return true;
    };
    if (!add(base.generic_string() + "/", "")) return -1;
    fs::recursive_directory_iterator walk(root, fs::directory_options::none, ec);
    if (ec) {
        error = "cannot read " + folder + ": " + ec.message();
        return -1;
    }
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(ec)) {
        if (ec) {
            error = "cannot read " + folder + ": " + ec.message();
            return -1;
        }
        // Puts the folder's own name in front: for root "shows/Data", the file
        // "shows/Data/Gfx/A.png" becomes "Data/Gfx/A.png", which add then lower-cases. The source
        // path keeps its case on disk.
        const fs::path relative = (base / fs::relative(walk->path(), root, ec)).generic_string();
        if (walk->is_directory(ec)) {
            if (!add(relative.generic_string() + "/", "")) return -1;
        } else if (walk->is_regular_file(ec)) {
            if (!add(relative.generic_string(), walk->path().string())) return -1;
        }
    }
    // Directory iteration has no specified order, so sorting is what makes the entry order
    // repeatable. A directory also lands before its contents, since its name is a prefix of
    // theirs.
    std::sort(entries.begin(), entries.end(), [](const PackEntry& a, const PackEntry& b) { return a.name < b.name; });
    return 0;
}

int WriteArchive(const std::string& archive, const std::vector<PackEntry>& entries, std::string& error) {
    // Building beside the target leaves an existing archive untouched until the new one is
    // complete.
    const std::string temporary = archive + ".part";
    zipFile zip = zipOpen(temporary.c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        error = "cannot create " + temporary;
        return -1;
    }
    bool ok = true;
    std::vector<char> buffer(1 << 16);
    for (const auto& entry : entries) {
        zip_fileinfo info{};
        info.tmz_date.tm_year = 2000;  // a fixed time: equal trees give equal archives
        // Months count from 0, so this is January.
        info.tmz_date.tm_mon = 0;
        info.tmz_date.tm_mday = 1;
        const bool directory = entry.source.empty();
        if (zipOpenNewFileInZip(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                directory ? 0 : Z_DEFLATED, directory ? 0 : Z_BEST_COMPRESSION) != ZIP_OK) {
            error = "cannot add " + entry.name;
            ok = false;
            break;
        }
        if (!directory) {
            std::ifstream in(entry.source, std::ios::binary);
            if (!in) {
                error = "cannot read " + entry.source;
                ok = false;
            }
            // The last read usually comes up short and ends the loop, but its bytes still count:
            // 70000 bytes go out as 65536 and then 4464. An empty file writes nothing.
            while (ok && in) {
                in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                const auto got = static_cast<unsigned>(in.gcount());
                if (got > 0 && zipWriteInFileInZip(zip, buffer.data(), got) != ZIP_OK) {
                    error = "cannot write " + entry.name;
                    ok = false;
                }
            }
        }
        // The entry is closed even after a failed read or write; testing ok keeps the first error
        // message.
        if (zipCloseFileInZip(zip) != ZIP_OK && ok) {
            error = "cannot finish " + entry.name;
            ok = false;
        }
        if (!ok) break;
    }
    if (zipClose(zip, nullptr) != ZIP_OK && ok) {
        error = "cannot finish " + temporary;
        ok = false;
    }
    std::error_code ec;
    if (ok) fs::rename(temporary, archive, ec);
    if (!ok || ec) {
        // The message is built before the removal below, which reuses ec and would overwrite the
        // rename's error.
        if (ok) error = "cannot write " + archive + ": " + ec.message();
        fs::remove(temporary, ec);
        return -1;
    }
    return 0;
}

}  // namespace zep::pack
