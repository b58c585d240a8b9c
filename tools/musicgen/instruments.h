// The generated track's instruments, synthesised in code.
#pragma once
#include "tools/musicgen/module_writer.h"

namespace zep::musicgen {

// Sample numbers (1-based, as pattern cells name them).
enum Instrument : uint8_t {
    kKick = 1,
    kSnare,
    kClosedHat,
    kOpenHat,
    kBass,
    kPad,
    kLead,
    kPluck,
    kInstrumentCount = kPluck,
};

// Every instrument in Instrument order; deterministic (fixed-seed noise).
std::vector<modwriter::Sample> MakeInstruments();

}  // namespace zep::musicgen
