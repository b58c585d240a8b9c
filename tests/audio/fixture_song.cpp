// The module tests' song.
#include "tests/audio/fixture_song.h"

#include <cmath>

namespace zep::testing {

using modwriter::Cell;
using modwriter::Effect;

modwriter::Song FixtureSong() {
    modwriter::Song song;
    song.title = "fixture";
    song.channels = 4;
    song.speed = 2;
    song.tempo = 125;
    modwriter::Sample tone;
    tone.name = "tone";
    for (int i = 0; i < 64; ++i) tone.data.push_back(static_cast<int16_t>(8000 * std::sin(i * 2 * M_PI / 64)));
    tone.loopStart = 0;
    tone.loopLength = 64;
    song.samples.push_back(tone);
    for (int p = 0; p < 3; ++p) {
        modwriter::Pattern& pat = song.AddPattern(64);
        for (int row = 0; row < 64; row += 2) {
            Cell& c = pat.At(row, row / 2 % 4, song.channels);
            c.note = static_cast<uint8_t>(48 + (row / 2) % 12);
            c.instrument = 1;
        }
    }
    song.patterns[0].At(0, 1, 4).effect = Effect::Speed;
    song.patterns[0].At(0, 1, 4).param = 2;
    song.patterns[0].At(7, 3, 4).effect = Effect::PatternBreak;
    song.patterns[1].At(3, 3, 4).effect = Effect::PatternBreak;
    song.patterns[1].At(3, 3, 4).param = 2;
    song.patterns[2].At(5, 3, 4).effect = Effect::PositionJump;
    song.patterns[2].At(5, 3, 4).param = 4;
    // A sample offset on an empty cell does nothing, but marks the MOD as ProTracker's:
    // players take a MOD without ProTracker-only effects for an older tracker that
    // ignores the row of a pattern break.
    song.patterns[2].At(11, 0, 4).effect = Effect::Offset;
    song.patterns[2].At(11, 0, 4).param = 1;
    song.orders = {0, 1, 2, 1, 0};
    return song;
}

std::vector<std::pair<int, int>> FixturePositions() {
    std::vector<std::pair<int, int>> positions;
    for (int row = 0; row <= 7; ++row) positions.push_back({0, row});
    for (int row = 0; row <= 3; ++row) positions.push_back({1, row});
    for (int row = 2; row <= 5; ++row) positions.push_back({2, row});
    for (int row = 0; row <= 7; ++row) positions.push_back({4, row});
    return positions;
}

}  // namespace zep::testing
