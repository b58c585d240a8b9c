// Plain directory listing with a wildcard pattern, one entry at a time.
#pragma once
#include <string>

namespace zep {

struct FindData {
    std::string name;  // the entry's file name, without its directory
    bool isDirectory = false;
};

struct FindSearch;

// Starts listing the directory part of `pathPattern` (everything up to its last '/';
// the current directory when there is none) for the entries whose names match the
// wildcard after it ('*' any run, '?' any one character, ASCII letters compared
// without case). Entries come in byte-wise name order; "." and ".." are left out.
// Returns the search with its first entry in `data`, or null when the directory
// cannot be read or nothing matches.
FindSearch* FindFirstEntry(const char* pathPattern, FindData* data);

// The next entry into `data`: true, or false when the listing is over.
bool FindNextEntry(FindSearch* search, FindData* data);

// Ends a search (null is allowed).
void FindCloseEntry(FindSearch* search);

// The wildcard rule used above, on whole names.
bool WildcardMatch(const char* name, const char* pattern);

}  // namespace zep
