// What the fuzz targets share: quiet reports and a working folder without a data tree.
#include "tests/fuzz/fuzz_support.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "platform/report/diagnostics.h"
#include "platform/report/message_box.h"

namespace zep::fuzz {

namespace {
void Quiet(const char*, const char*) {}
void Drop(const Diagnostic&, void*) {}
}  // namespace

void QuietReports() {
    // Only the first character is tested, so "10" keeps the reports too.
    if (const char* verbose = std::getenv("ZEP_FUZZ_VERBOSE"); verbose && *verbose == '1') return;
    // Assigning the stream pointer, unlike freopen, leaves descriptor 2 alone; if the open fails,
    // stderr stays as it was.
    if (FILE* null = std::fopen("/dev/null", "w")) stderr = null;
    SetMessageBoxHook(Quiet);
    SetDiagnosticSink(Drop, nullptr);
}

void RequireEmptyDataFolder() {
    struct stat st {};
    // stat succeeds for a file or a folder alike, and each spelling counts separately where names
    // are case-sensitive.
    for (const char* name : {"data", "Data", "DATA", "data.dat"}) {
        if (stat(name, &st) == 0) {
            std::fprintf(stderr, "fuzz: the working folder has %s; run from an empty folder (scripts/fuzz does)\n", name);
            std::exit(2);
        }
    }
}

}  // namespace zep::fuzz
