// The file changes a live run has seen and not yet reloaded: an editor saves a file in
// several steps (a scratch file, a rename, a removal of the backup), so a reload waits
// until the changes have settled, and leaves out the editors' own scratch files.
#pragma once
#include <string>
#include <vector>

namespace zep {

// True for the files editors keep beside the ones they edit (".name.swp", "name~",
// "#name#", vim's "4913"): they are no part of the show.
bool IsEditorScratch(const std::string& path);

class LiveChanges {
public:
    // Quiet time after the last change before the reload starts.
    static constexpr double kSettleSeconds = 0.03;

    // Changes seen at `now` (seconds on any steady clock); scratch files are left out.
    void Add(const std::vector<std::string>& paths, double now);
    // True when changes wait and none came in the last kSettleSeconds.
    bool Due(double now) const;
    bool Pending() const { return !paths_.empty(); }
    // When the first change now waiting was seen.
    double FirstSeen() const { return first_; }
    // The waiting changes, in the order first seen; nothing waits afterwards.
    std::vector<std::string> Take();

private:
    std::vector<std::string> paths_;
    double first_ = 0.0;
    double last_ = 0.0;
};

}  // namespace zep
