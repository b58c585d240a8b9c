// What the fuzz targets share: quiet reports and a working folder without a data tree.
#pragma once

namespace zep::fuzz {

// Message boxes and trace lines of rejected inputs go to /dev/null instead of stderr
// (libFuzzer and the sanitizers keep reporting on file descriptor 2), and no box is shown.
// ZEP_FUZZ_VERBOSE=1 keeps them, to see why an input is refused.
void QuietReports();

// Targets that read a data tree through the file system: plain files come before the
// providers, so a data/ folder (or data.dat) in the working folder would be read instead
// of the tree in memory. Ends the process with a message when there is one.
void RequireEmptyDataFolder();

}  // namespace zep::fuzz
