// inotify on every folder of a tree, read without blocking.
#include "platform/files/folder_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace zep {

namespace {
// Each folder of a tree gets its own inotify watch, and a map from watch descriptor to folder path
// turns the kernel's bare names back into full paths. Start builds the watches; Changes then
// drains the queued events into a list without duplicates, adding watches for folders that appear
// on the way. Start must succeed before Changes can report anything, and Stop drops the descriptor
// and the map together.
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE;
}

FolderWatch::~FolderWatch() { Stop(); }

int FolderWatch::Start(const std::string& root) {
    Stop();
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return -1;
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        Stop();
        return -1;
    }
    // With no list passed, files already present at the start are not reported as changes.
    AddTree(root, nullptr);
    // AddTree returns nothing, so an empty map is the sign that even the root could not be
    // watched.
    if (folders_.empty()) {
        Stop();
        return -1;
    }
    return 0;
}

void FolderWatch::Stop() {
    if (fd_ >= 0) close(fd_);
    // Resetting to -1 lets Stop run twice, as in Start and the destructor, without closing a
    // descriptor number that may since belong to something else.
    fd_ = -1;
    folders_.clear();
}

void FolderWatch::AddTree(const std::string& folder, std::vector<std::string>* found) {
    // The watch is set before the folder is listed, so a file arriving in between is caught by at
    // least one of the two. A folder that cannot be watched is skipped with all below it.
    const int wd = inotify_add_watch(fd_, folder.c_str(), kFileEvents | IN_ONLYDIR);
    if (wd < 0) return;
    // The kernel returns the same descriptor for a folder it already watches, so one renamed
    // within the tree has its path replaced here.
    folders_[wd] = folder;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string path = folder + "/" + e.path().filename().string();
        if (e.is_directory(ec)) {
            AddTree(path, found);
        } else if (found && std::find(found->begin(), found->end(), path) == found->end()) {
            found->push_back(path);
        }
    }
}

std::vector<std::string> FolderWatch::Changes() {
    std::vector<std::string> changed;
    if (fd_ < 0) return changed;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // EAGAIN: nothing more for now
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events vary in length, as the name follows the header. Stepping on before any
            // continue keeps a skipped event from being read forever.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const auto folder = folders_.find(event->wd);
            // A zero length means the event concerns the watched folder itself and names no entry.
            if (folder == folders_.end() || event->len == 0) continue;
            const std::string path = folder->second + "/" + event->name;
            if (event->mask & IN_ISDIR) {
                // A folder made or moved in: watch it, and what it already holds has changed
                // (files can arrive before the watch does).
                if (event->mask & (IN_CREATE | IN_MOVED_TO)) AddTree(path, &changed);
                continue;
            }
            // A file being made is reported once it is written and closed.
            if (event->mask == IN_CREATE) continue;
            if (std::find(changed.begin(), changed.end(), path) == changed.end()) changed.push_back(path);
        }
    }
    return changed;
}

}  // namespace zep
