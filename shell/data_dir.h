// Finding and entering the folder that holds the show (data/ and data.dat).
#pragma once
#include <string>

namespace zep {

// True when the folder holds data/ or data.dat.
bool HoldsShow(const std::string& folder);
// The working folder as messages name it.
std::string CurrentFolder();

// Enters `requested` when given; otherwise stays in the current folder when it holds the
// show, else enters `installed` when that does. 0, or -1 (with a line on stderr) when the
// requested folder cannot be entered.
int EnterDataDirectory(const std::string& requested, const std::string& installed);

}  // namespace zep
