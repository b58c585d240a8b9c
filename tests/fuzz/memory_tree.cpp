// A data tree held in memory as a zip archive, packed with minizip's writer.
#include "tests/fuzz/memory_tree.h"

#include <zip.h>

#include <set>

#include "resources/zip_memory_io.h"

namespace zep::fuzz {

// Keeps the tree as a map from path to bytes and turns it into a zip image only when Serve is
// called, so files added later are not seen until the next Serve. The packed image stays in this
// object while it is served, since the provider is handed a pointer to it.
void MemoryTree::Add(const std::string& path, const uint8_t* bytes, size_t size) {
    files_[path].assign(reinterpret_cast<const char*>(bytes), size);
}

void MemoryTree::Clear() { files_.clear(); }

int MemoryTree::Serve(const char* archivePath) {
    Unserve();
    std::set<std::string> folders;
    // Collects every parent: data/images/pic.tga gives data/ and data/images/. The set drops
    // duplicates and sorts parents before their children.
    for (const auto& [path, bytes] : files_)
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            folders.insert(path.substr(0, slash + 1));
    std::vector<uint8_t> packed;
    zipFile zip = CreateMemoryZip(packed);
    if (!zip) return -1;
    bool ok = true;
    auto add = [&](const std::string& name, const std::string* bytes) {
        zip_fileinfo info{};
        ok = ok && zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0) == ZIP_OK;
        if (ok && bytes && !bytes->empty())
            ok = zipWriteInFileInZip(zip, bytes->data(), static_cast<unsigned>(bytes->size())) == ZIP_OK;
        // The close stands before ok in the expression so that it runs even after a failed write.
        ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
    };
    for (const std::string& folder : folders) add(folder, nullptr);
    for (const auto& [path, bytes] : files_)
        if (!folders.count(path)) add(path, &bytes);
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (!ok) return -1;
    // Swapped in only after the archive is complete.
    archive_.swap(packed);
    served_ = archivePath;
    SetMemoryArchive(served_.c_str(), archive_.data(), archive_.size());
    return 0;
}

void MemoryTree::Unserve() {
    if (!served_.empty()) SetMemoryArchive(served_.c_str(), nullptr, 0);
    served_.clear();
}

}  // namespace zep::fuzz
