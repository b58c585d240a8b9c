// The shared call log of the recording effects.
#include "tests/demosys/recording_effect.h"

#include <algorithm>

namespace zep::test {

// Keeps one process-wide log, built on first use, and filters it by operation in call order.
std::vector<std::string>& CallLog() {
    static std::vector<std::string> log;
    return log;
}

std::vector<std::string> CallsOf(const std::vector<std::string>& keep) {
    std::vector<std::string> out;
    for (const std::string& call : CallLog()) {
        // Without a dot, npos + 1 is 0 and the whole entry is compared.
        const std::string op = call.substr(call.find('.') + 1);
        if (std::find(keep.begin(), keep.end(), op) != keep.end()) out.push_back(call);
    }
    return out;
}

}  // namespace zep::test
