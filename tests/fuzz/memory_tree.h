// A data tree held in memory as a zip archive, served to the file system under a path,
// for the fuzz targets that read through it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zep::fuzz {

class MemoryTree {
public:
    // A file of the tree (its folders are added as entries of their own). A later file of
    // the same path replaces the earlier one.
    void Add(const std::string& path, const uint8_t* bytes, size_t size);
    void Add(const std::string& path, const std::string& text) {
        Add(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    void Clear();
    bool Empty() const { return files_.empty(); }

    // Packs the tree (stored entries) and has the zip provider open
    // `archivePath` from it until Unserve or the next Serve. 0, or -1 when packing fails.
    int Serve(const char* archivePath);
    void Unserve();

private:
    std::map<std::string, std::string> files_;
    std::vector<uint8_t> archive_;
    std::string served_;
};

}  // namespace zep::fuzz
