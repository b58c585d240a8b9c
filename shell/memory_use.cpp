// Resident memory from /proc: VmHWM is the peak, and writing 5 to clear_refs resets it.
#include "shell/memory_use.h"

#include <cstdio>
#include <cstring>

namespace zep {

bool ResetPeakResident() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool written = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && written;
}

double PeakResidentMiB() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1.0;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0 && std::sscanf(line + 6, "%ld", &kb) == 1) break;
    }
    std::fclose(f);
    return kb < 0 ? -1.0 : static_cast<double>(kb) / 1024.0;
}

}  // namespace zep
