// Plain directory listing with a wildcard pattern, over POSIX directory reading.
#include "platform/files/find_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace zep {

// A search reads the whole directory up front: the first call splits the path, keeps the names
// that match the wildcard, sorts them and hands out the first. Later calls only step an index
// through that stored list, so files made or removed meanwhile do not alter it. The caller owns
// the returned search and ends it with FindCloseEntry.
struct FindSearch {
    std::vector<FindData> entries;
    size_t next = 0;
};

namespace {

// Changes only A to Z, whatever the locale, so bytes of UTF-8 names pass through as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool WildcardMatch(const char* name, const char* pattern) {
    // Classic backtracking over the last '*': linear in practice, never recursive.
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || (*pattern && Lower(*pattern) == Lower(*name))) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            // Let the last '*' swallow one more character and retry. With "abcb" against "*b", the
            // first b matches but c is left over, so the star grows until the final b ends both.
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // The name is used up, so anything left but stars means no match: "a" fails "a?" but passes
    // "a*".
    return *pattern == 0;
}

FindSearch* FindFirstEntry(const char* pathPattern, FindData* data) {
    if (!pathPattern || !data) return nullptr;
    const std::string whole = pathPattern;
    const size_t slash = whole.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : whole.substr(0, slash));
    const std::string pattern = slash == std::string::npos ? whole : whole.substr(slash + 1);

    DIR* d = opendir(dir.c_str());
    if (!d) return nullptr;
    auto* search = new FindSearch;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!WildcardMatch(name.c_str(), pattern.c_str())) continue;
        FindData found;
        found.name = name;
        struct stat st {};
        const std::string full = dir + "/" + name;
        // stat follows symbolic links, so a link to a folder counts as a directory; an entry it
        // cannot read stays listed as a non-directory.
        found.isDirectory = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        search->entries.push_back(std::move(found));
    }
    closedir(d);
    std::sort(search->entries.begin(), search->entries.end(),
              [](const FindData& a, const FindData& b) { return a.name < b.name; });
    if (search->entries.empty()) {
        delete search;
        return nullptr;
    }
    *data = search->entries[0];
    // Entry 0 has just been handed out, so FindNextEntry goes on from 1.
    search->next = 1;
    return search;
}

bool FindNextEntry(FindSearch* search, FindData* data) {
    if (!search || !data || search->next >= search->entries.size()) return false;
    *data = search->entries[search->next++];
    return true;
}

void FindCloseEntry(FindSearch* search) { delete search; }

}  // namespace zep
