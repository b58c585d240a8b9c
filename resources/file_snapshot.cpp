// The snapshot of a folder: reading it, sharing what did not change, and serving it as
// plain files through read-only files in memory.
#include "resources/file_snapshot.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/files/find_files.h"
#include "resources/read_limits.h"

namespace zep {

namespace fs = std::filesystem;

namespace {

// A plain file of the snapshot, open for reading; it holds its bytes, so it outlives the
// snapshot it came from.
class SnapshotFile final : public VfsFile {
public:
    explicit SnapshotFile(std::shared_ptr<const std::vector<uint8_t>> bytes) : bytes_(std::move(bytes)) {}
    int Open(const char*, const char*) override { return 0; }
    int Close() override { return 0; }
    size_t Read(void* buffer, size_t itemSize, size_t count) override {
        if (itemSize == 0 || count == 0 || position_ >= bytes_->size()) return 0;
        const size_t available = bytes_->size() - position_;
        // As fread: the whole items asked for when they are there, else what is left.
        const size_t wanted = count <= available / itemSize ? itemSize * count : available;
        std::memcpy(buffer, bytes_->data() + position_, wanted);
        position_ += wanted;
        return wanted / itemSize;
    }
    long Write(const void*, size_t, size_t) override { return -1; }
    long Tell() override { return static_cast<long>(position_); }
    int Seek(long offset, int origin) override {
        const long base = origin == 1 ? static_cast<long>(position_) : origin == 2 ? static_cast<long>(bytes_->size()) : 0;
        if (offset < 0 && -offset > base) return -1;
        position_ = static_cast<size_t>(base + offset);
        return 0;
    }
    int Printf(const char*) override { return -1; }
    int Flush() override { return 0; }
    // As fgets: up to size - 1 bytes, through the first line feed.
    char* Gets(char* buffer, int size) override {
        if (!buffer || size <= 0 || position_ >= bytes_->size()) return nullptr;
        int stored = 0;
        while (stored < size - 1 && position_ < bytes_->size()) {
            const char c = static_cast<char>((*bytes_)[position_++]);
            buffer[stored++] = c;
            if (c == '\n') break;
        }
        buffer[stored] = 0;
        return buffer;
    }

private:
    std::shared_ptr<const std::vector<uint8_t>> bytes_;
    size_t position_ = 0;
};

bool ReadFile(const fs::path& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int FileSnapshot::Take(const std::string& folder, const FileSnapshot* previous, const std::vector<std::string>& changed,
                       std::string* why) {
    files_.clear();
    folders_.clear();
    folder_ = folder;
    while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
    auto fail = [&](const std::string& reason) {
        folder_.clear();
        files_.clear();
        folders_.clear();
        if (why) *why = reason;
        return -1;
    };
    std::error_code ec;
    if (!fs::is_directory(folder_, ec)) return fail(folder_ + ": not a folder");
    folders_.insert(folder_);
    for (fs::recursive_directory_iterator it(folder_, ec), end; it != end; it.increment(ec)) {
        if (ec) return fail(folder_ + ": " + ec.message());
        const std::string path = it->path().generic_string();
        std::error_code kind;
        if (it->is_directory(kind)) {
            folders_.insert(path);
            continue;
        }
        if (!it->is_regular_file(kind)) continue;
        Entry entry;
        entry.size = it->file_size(kind);
        entry.time = it->last_write_time(kind);
        const Entry* before = nullptr;
        if (previous && std::find(changed.begin(), changed.end(), path) == changed.end()) {
            auto old = previous->files_.find(path);
            if (old != previous->files_.end() && old->second.size == entry.size && old->second.time == entry.time)
                before = &old->second;
        }
        if (entry.size > kDataReadLimit.bytes) {
            // Left on the disk: no reader takes it, and none should make it held here.
        } else if (before) {
            entry.bytes = before->bytes;
        } else {
            auto bytes = std::make_shared<std::vector<uint8_t>>();
            // A file removed between the listing and the read is simply not there.
            if (!ReadFile(it->path(), *bytes)) {
                if (!fs::exists(it->path(), kind)) continue;
                return fail(path + ": cannot be read");
            }
            entry.size = bytes->size();
            entry.bytes = std::move(bytes);
        }
        files_.emplace(path, std::move(entry));
    }
    return 0;
}

uint64_t FileSnapshot::ByteCount() const {
    uint64_t total = 0;
    for (const auto& [path, entry] : files_)
        if (entry.bytes) total += entry.bytes->size();
    return total;
}

const std::vector<uint8_t>* FileSnapshot::Find(const std::string& path) const {
    auto it = files_.find(path);
    return it == files_.end() ? nullptr : it->second.bytes.get();
}

std::vector<std::string> FileSnapshot::Differences(const FileSnapshot& other) const {
    std::vector<std::string> out;
    for (const auto& [path, entry] : files_) {
        auto it = other.files_.find(path);
        if (it == other.files_.end()) {
            out.push_back(path);
            continue;
        }
        const Entry& theirs = it->second;
        const bool same = entry.bytes && theirs.bytes
                              ? entry.bytes == theirs.bytes || *entry.bytes == *theirs.bytes
                              : !entry.bytes && !theirs.bytes && entry.size == theirs.size && entry.time == theirs.time;
        if (!same) out.push_back(path);
    }
    for (const auto& [path, entry] : other.files_)
        if (!files_.count(path)) out.push_back(path);
    return out;
}

bool FileSnapshot::Covers(const char* path) const {
    if (folder_.empty() || !path) return false;
    const size_t n = folder_.size();
    return std::strncmp(path, folder_.c_str(), n) == 0 && (path[n] == 0 || path[n] == '/');
}

VfsFile* FileSnapshot::Open(const char* path) const {
    auto it = files_.find(path);
    if (it == files_.end()) return nullptr;
    if (it->second.bytes) return new SnapshotFile(it->second.bytes);
    auto* disk = new StdioFile;
    if (disk->Open(path, "rb") == 0) return disk;
    delete disk;
    return nullptr;
}

std::vector<std::string> FileSnapshot::List(const std::string& directory, const char* pattern) const {
    std::string folder = directory;
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    std::vector<std::string> names;
    if (!folders_.count(folder)) return names;
    const std::string prefix = folder + "/";
    auto collect = [&](const std::string& path) {
        if (path.compare(0, prefix.size(), prefix) != 0) return;
        const std::string name = path.substr(prefix.size());
        if (!name.empty() && name.find('/') == std::string::npos && WildcardMatch(name.c_str(), pattern))
            names.push_back(name);
    };
    for (const auto& [path, entry] : files_) collect(path);
    for (const std::string& path : folders_) collect(path);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace zep
