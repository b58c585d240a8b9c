// The generated track: its sections, and the song built from them.
#pragma once
#include <string>
#include <vector>

#include "tools/musicgen/module_writer.h"

namespace zep::musicgen {

constexpr int kChannels = 10;
constexpr int kSpeed = 6;    // ticks per row
constexpr int kTempo = 125;  // BPM: a row is 0.12 s, a beat 4 rows, a pattern 7.68 s
constexpr int kRows = 64;    // four bars of 16 rows
constexpr double kRowSeconds = 2.5 * kSpeed / kTempo;

struct Section {
    std::string name;
    int firstOrder;
    int orders;
};

// The sections in playing order; each order plays one 64-row pattern.
std::vector<Section> Sections();

modwriter::Song ComposeSong();

// Seconds from the song's start to the first row of an order (constant tempo).
inline double OrderSeconds(int order) { return order * kRows * kRowSeconds; }

}  // namespace zep::musicgen
