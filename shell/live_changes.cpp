// Waiting changes: scratch files left out, a reload once they have settled.
#include "shell/live_changes.h"

#include <algorithm>

namespace zep {

bool IsEditorScratch(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path that ends in a slash names no file and is left out too.
    if (name.empty()) return true;
    auto endsWith = [&](const char* tail) {
        const std::string t(tail);
        return name.size() >= t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0;
    };
    return name[0] == '.' || name[0] == '#' || name.back() == '~' || name == "4913" || endsWith(".swp") ||
           endsWith(".swx");
}

void LiveChanges::Add(const std::vector<std::string>& paths, double now) {
    for (const std::string& p : paths) {
        if (IsEditorScratch(p)) continue;
        // Only the first change of a batch sets this time.
        if (paths_.empty()) first_ = now;
        // A repeated path is not listed twice, but it still restarts the quiet time.
        last_ = now;
        if (std::find(paths_.begin(), paths_.end(), p) == paths_.end()) paths_.push_back(p);
    }
}

// After a last change at 10.00 s this is false at 10.02 and true at 10.04.
bool LiveChanges::Due(double now) const { return !paths_.empty() && now - last_ >= kSettleSeconds; }

std::vector<std::string> LiveChanges::Take() {
    std::vector<std::string> out;
    // The swap empties paths_, so the next Add starts a new batch.
    out.swap(paths_);
    return out;
}

}  // namespace zep
