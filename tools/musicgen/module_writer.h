// Writes a small tracker song as a MOD, XM, S3M or IT file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zep::modwriter {

// Format-neutral effects; each writer maps them to its own command letters.
enum class Effect : uint8_t {
    None,
    Speed,         // ticks per row
    Tempo,         // BPM
    PositionJump,  // to order param
    PatternBreak,  // to row param of the next order (keep it below 10: MOD/XM/S3M read BCD)
    VolumeSlide,   // param: high nibble up, low nibble down
    Portamento,    // tone portamento towards the cell's note, speed param
    Vibrato,       // param: speed << 4 | depth
    Arpeggio,      // param: semitones x << 4 | y
    Offset,        // sample offset param * 256
};

constexpr uint8_t kNoNote = 0xFF;
constexpr uint8_t kNoteOff = 0xFE;  // key off (XM, IT); note cut in S3M; ignored in MOD
constexpr uint8_t kNoVolume = 0xFF;

// One cell. note counts semitones from C-0 (C-4 = 48); instrument 1-based, 0 = none.
struct Cell {
    uint8_t note = kNoNote;
    uint8_t instrument = 0;
    uint8_t volume = kNoVolume;  // 0..64
    Effect effect = Effect::None;
    uint8_t param = 0;
};

struct Pattern {
    int rows = 64;
    std::vector<Cell> cells;  // rows x channels, row-major
    Cell& At(int row, int channel, int channels) { return cells[static_cast<size_t>(row * channels + channel)]; }
};

// Signed 16-bit mono PCM played at c4Rate when given C-4 (8363 Hz plays C-4 at the
// sample's own pitch in every format).
struct Sample {
    std::string name;
    std::vector<int16_t> data;
    int c4Rate = 8363;
    int volume = 64;
    int loopStart = 0;
    int loopLength = 0;  // 0: no loop
    int panning = 128;   // 0..255, XM and IT only
    // XM volume envelope as (tick, value 0..64) points; empty for none.
    std::vector<std::pair<int, int>> envelope;
    int sustainPoint = -1;
    int fadeout = 0;     // XM fadeout per tick (0..0xFFF)
};

struct Song {
    std::string title;
    int channels = 4;
    int speed = 6;
    int tempo = 125;
    int restart = 0;
    std::vector<Sample> samples;
    std::vector<Pattern> patterns;
    std::vector<uint8_t> orders;

    Pattern& AddPattern(int rows);
};

// The file bytes; empty when the song does not fit the format (MOD: 64-row patterns,
// notes C-1 .. B-3 as ProTracker counts them, at most 31 samples, 8-bit data).
std::vector<uint8_t> WriteMod(const Song& song);
std::vector<uint8_t> WriteXm(const Song& song);
std::vector<uint8_t> WriteS3m(const Song& song);
std::vector<uint8_t> WriteIt(const Song& song);

}  // namespace zep::modwriter
