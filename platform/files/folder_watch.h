// Watching a folder tree for files that change, through inotify.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace zep {

// Notices files written and closed, moved or renamed in, and removed, in a folder and
// every folder below it (folders made later are watched as they appear). Never blocks.
class FolderWatch {
public:
    FolderWatch() = default;
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches root ("data"). 0, or -1 when it cannot be watched.
    int Start(const std::string& root);
    void Stop();
    bool Watching() const { return fd_ >= 0; }
    // The files that changed since the last call, each once, as root/sub/name in the
    // order first seen (nothing when nothing changed).
    std::vector<std::string> Changes();

private:
    // Watches folder and the folders below it; with found, lists the files already there.
    void AddTree(const std::string& folder, std::vector<std::string>* found);

    int fd_ = -1;
    std::map<int, std::string> folders_;  // watch descriptor -> folder path
};

}  // namespace zep
