// A small four-channel song with a pattern break and a position jump, for module tests.
#pragma once
#include <utility>
#include <vector>

#include "tools/musicgen/module_writer.h"

namespace zep::testing {

// Orders [0, 1, 2, 1, 0] at speed 2, tempo 125 (40 ms a row): order 0 breaks after
// row 7, order 1 breaks after row 3 to row 2 of order 2, which jumps after row 5 to
// order 4; order 4 breaks after row 7 past the end of the song.
modwriter::Song FixtureSong();

// The (order, row) pairs the song plays from its start, once, in order.
std::vector<std::pair<int, int>> FixturePositions();

}  // namespace zep::testing
