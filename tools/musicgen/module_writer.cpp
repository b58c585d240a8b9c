// MOD, XM, S3M and IT writers for a format-neutral song.
#include "tools/musicgen/module_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zep::modwriter {

// Sizes the blank pattern from the channel count at the moment of the call, so set channels first:
// Valid rejects a pattern whose cell count disagrees later. The returned reference points into the
// patterns vector, and another AddPattern may move that storage and leave it dangling.
Pattern& Song::AddPattern(int rows) {
    patterns.push_back(Pattern{rows, std::vector<Cell>(static_cast<size_t>(rows * channels))});
    return patterns.back();
}

namespace {

// A growing little-endian byte buffer. U8 to U32 and Text append, while PutU16 and PutU32
// overwrite bytes that must already exist. The writers append zeros where a length or pointer
// belongs and patch them once the position is known.
class Bytes {
public:
    void U8(int v) { data.push_back(static_cast<uint8_t>(v)); }
    void U16(int v) { U8(v & 0xFF); U8((v >> 8) & 0xFF); }
    void U16BE(int v) { U8((v >> 8) & 0xFF); U8(v & 0xFF); }
    void U32(uint32_t v) { U16(static_cast<int>(v & 0xFFFF)); U16(static_cast<int>(v >> 16)); }
    // A longer string is cut at width and a shorter one filled with zeros, so a name of width
    // characters or more gets no terminator.
    void Text(const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i) U8(i < s.size() ? s[i] : 0);
    }
    void Zeros(size_t n) { data.insert(data.end(), n, 0); }
    void Pad16() { while (data.size() % 16) U8(0); }
    void PutU16(size_t at, int v) { data[at] = v & 0xFF; data[at + 1] = (v >> 8) & 0xFF; }
    void PutU32(size_t at, uint32_t v) { PutU16(at, v & 0xFFFF); PutU16(at + 2, static_cast<int>(v >> 16)); }
    size_t Size() const { return data.size(); }
    std::vector<uint8_t> data;
};

// Two decimal digits in two nibbles: 12 becomes 0x12. The input must stay below 100; the callers
// cap it at 63.
int Bcd(int v) { return ((v / 10) << 4) | (v % 10); }

// ProTracker command and parameter (also XM's, which shares them).
void ProtrackerEffect(const Cell& c, int* cmd, int* param) {
    *cmd = 0;
    *param = 0;
    switch (c.effect) {
    case Effect::None: return;
    // Speed and tempo share command F and the parameter alone tells them apart: below 32 is ticks
    // per row, from 32 up is BPM. The clamps stop a value crossing over, so a tempo of 30 goes out
    // as 32, not as speed 30.
    case Effect::Speed: *cmd = 0xF; *param = std::clamp<int>(c.param, 1, 31); return;
    case Effect::Tempo: *cmd = 0xF; *param = std::max<int>(c.param, 32); return;
    case Effect::PositionJump: *cmd = 0xB; *param = c.param; return;
    case Effect::PatternBreak: *cmd = 0xD; *param = Bcd(std::min<int>(c.param, 63)); return;
    case Effect::VolumeSlide: *cmd = 0xA; *param = c.param; return;
    case Effect::Portamento: *cmd = 0x3; *param = c.param; return;
    case Effect::Vibrato: *cmd = 0x4; *param = c.param; return;
    case Effect::Arpeggio: *cmd = 0x0; *param = c.param; return;
    case Effect::Offset: *cmd = 0x9; *param = c.param; return;
    }
}

// Scream Tracker / Impulse Tracker command letter (A = 1) and parameter.
void LetterEffect(const Cell& c, bool bcdBreak, int* cmd, int* param) {
    *cmd = 0;
    *param = c.param;
    switch (c.effect) {
    case Effect::None: *param = 0; return;
    case Effect::Speed: *cmd = 1; return;
    case Effect::PositionJump: *cmd = 2; return;
    // S3M reads the break row as BCD, IT as a plain number: row 12 goes out as 0x12 or as 12.
    case Effect::PatternBreak: *cmd = 3; *param = bcdBreak ? Bcd(std::min<int>(c.param, 63)) : c.param; return;
    case Effect::VolumeSlide: *cmd = 4; return;
    case Effect::Portamento: *cmd = 7; return;
    case Effect::Vibrato: *cmd = 8; return;
    case Effect::Arpeggio: *cmd = 10; return;
    case Effect::Offset: *cmd = 15; return;
    case Effect::Tempo: *cmd = 20; *param = std::max<int>(c.param, 32); return;
    }
}

// Guarantees what the four writers then index without checking: an order names an existing
// pattern, and cells hold exactly rows x channels entries. Row limits differ between formats, so
// the writers test those themselves.
bool Valid(const Song& song, int maxChannels, int maxSamples) {
    if (song.channels < 1 || song.channels > maxChannels) return false;
    if (song.orders.empty() || song.orders.size() > 255 || song.samples.size() > static_cast<size_t>(maxSamples)) return false;
    for (uint8_t o : song.orders)
        if (o >= song.patterns.size()) return false;
    for (const Pattern& p : song.patterns)
        if (p.cells.size() != static_cast<size_t>(p.rows * song.channels)) return false;
    return true;
}

// Relative note and finetune (1/128 semitone) that make C-4 play at rate.
void RelativePitch(int rate, int* relative, int* finetune) {
    // The rate must be above zero for the logarithm. 44100 Hz is 28.78 semitones over 8363 Hz:
    // relative 28, and the remaining 0.784 x 128 rounds to finetune 100. Floor keeps the remainder
    // from going negative at low rates: 8000 Hz is -0.77, giving -1 and finetune 30.
    const double semis = 12.0 * std::log2(static_cast<double>(rate) / 8363.0);
    int rel = static_cast<int>(std::floor(semis));
    int fine = static_cast<int>(std::lround((semis - rel) * 128.0));
    // A remainder just short of a semitone rounds to 128, one more than a signed byte holds, so it
    // carries into the next semitone.
    if (fine >= 128) {
        fine -= 128;
        ++rel;
    }
    if (fine > 127) fine -= 256;
    *relative = rel;
    *finetune = fine;
}

}  // namespace

// Writes 31 fixed sample slots, the 128-entry order table, the patterns, then the sample data in
// slot order. The file holds no offsets: a reader finds the parts by adding up sizes, so this
// order must not change. A note outside the period table gives up the whole file, even halfway
// through the patterns.
std::vector<uint8_t> WriteMod(const Song& song) {
    static const int kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                     428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                     214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
    if (!Valid(song, 8, 31) || song.orders.size() > 128) return {};
    if (song.channels != 4 && song.channels != 6 && song.channels != 8) return {};
    for (const Pattern& p : song.patterns)
        if (p.rows != 64) return {};
    Bytes b;
    b.Text(song.title, 20);
    for (int i = 0; i < 31; ++i) {
        // An unused slot still takes its 30 bytes. A loop length of one word is how MOD says "no
        // loop".
        if (i >= static_cast<int>(song.samples.size())) {
            b.Zeros(22);
            b.U16BE(0);
            b.U8(0);
            b.U8(0);
            b.U16BE(0);
            b.U16BE(1);
            continue;
        }
        const Sample& s = song.samples[static_cast<size_t>(i)];
        b.Text(s.name, 22);
        // Lengths and loop points count two-byte words, and a frame becomes one byte here, so
        // frames are halved. Odd lengths round up, 5 frames to 3 words, matched by the filler byte
        // after the sample data.
        b.U16BE(static_cast<int>((s.data.size() + 1) / 2));
        int rel = 0, fine = 0;
        RelativePitch(s.c4Rate, &rel, &fine);
        b.U8(std::clamp(fine / 16, -8, 7) & 0xF);
        b.U8(std::clamp(s.volume, 0, 64));
        b.U16BE(s.loopLength > 0 ? s.loopStart / 2 : 0);
        b.U16BE(s.loopLength > 0 ? std::max(1, s.loopLength / 2) : 1);
    }
    b.U8(static_cast<int>(song.orders.size()));
    b.U8(127);
    int patterns = 0;
    for (int i = 0; i < 128; ++i) {
        const int o = i < static_cast<int>(song.orders.size()) ? song.orders[static_cast<size_t>(i)] : 0;
        // MOD stores no pattern count; readers take the highest table entry plus one. Exactly that
        // many patterns are written, and higher-numbered ones are left out.
        patterns = std::max(patterns, o + 1);
        b.U8(o);
    }
    b.Text(song.channels == 4 ? "M.K." : song.channels == 6 ? "6CHN" : "8CHN", 4);
    for (int p = 0; p < patterns; ++p) {
        const Pattern& pat = song.patterns[static_cast<size_t>(p)];
        for (const Cell& c : pat.cells) {
            int period = 0;
            if (c.note != kNoNote && c.note != kNoteOff) {
                const int index = c.note - 36;  // our C-3 is ProTracker's C-1
                if (index < 0 || index >= 36) return {};
                period = kPeriods[index];
            }
            int cmd = 0, param = 0;
            ProtrackerEffect(c, &cmd, &param);
            // A MOD cell has a single effect slot, and volume travels in it as command C. A cell
            // with both keeps its effect and loses its volume.
            if (c.effect == Effect::None && c.volume != kNoVolume) {
                cmd = 0xC;
                param = std::min<int>(c.volume, 64);
            }
            // The instrument number is split around the 12-bit period: instrument 18 (0x12) with
            // period 428 (0x1AC) and no effect gives 0x11, 0xAC, 0x20, 0x00.
            b.U8((c.instrument & 0xF0) | ((period >> 8) & 0x0F));
            b.U8(period & 0xFF);
            b.U8(((c.instrument & 0x0F) << 4) | cmd);
            b.U8(param);
        }
    }
    for (const Sample& s : song.samples) {
        for (int16_t v : s.data) b.U8(v >> 8);
        if (s.data.size() % 2) b.U8(0);
    }
    return b.data;
}

// Writes the header, the packed patterns, then the instruments, each followed directly by its
// sample. A song sample becomes an instrument holding one sample, which gives its envelope,
// sustain point and fadeout a place; the other three writers do not store them.
std::vector<uint8_t> WriteXm(const Song& song) {
    if (!Valid(song, 32, 128)) return {};
    for (const Pattern& p : song.patterns)
        if (p.rows < 1 || p.rows > 256) return {};
    Bytes b;
    b.Text("Extended Module: ", 17);
    b.Text(song.title, 20);
    b.U8(0x1A);
    b.Text("zep01 musicgen", 20);
    b.U16(0x0104);
    // The size counts from this field on: 4 bytes, eight 16-bit fields and the 256-byte order
    // table.
    b.U32(276);
    b.U16(static_cast<int>(song.orders.size()));
    b.U16(song.restart);
    b.U16(song.channels);
    b.U16(static_cast<int>(song.patterns.size()));
    b.U16(static_cast<int>(song.samples.size()));
    b.U16(1);  // linear frequencies
    b.U16(song.speed);
    b.U16(song.tempo);
    for (int i = 0; i < 256; ++i) b.U8(i < static_cast<int>(song.orders.size()) ? song.orders[static_cast<size_t>(i)] : 0);

    for (const Pattern& p : song.patterns) {
        // Packed separately because the pattern header in front needs the length. At six bytes a
        // cell or less, 256 rows of 32 channels stay within 49152 bytes, which fits the 16-bit
        // field.
        Bytes packed;
        for (const Cell& c : p.cells) {
            int cmd = 0, param = 0;
            ProtrackerEffect(c, &cmd, &param);
            // XM counts notes from 1, so C-4 (48) is stored as 49; 0 means no note and 97 key off.
            int note = 0;
            if (c.note == kNoteOff) note = 97;
            else if (c.note != kNoNote) note = std::clamp<int>(c.note + 1, 1, 96);
            // The volume column sets volumes with 0x10 to 0x50, so volume 0 becomes 0x10 and stays
            // distinct from no volume.
            const int volume = c.volume != kNoVolume ? 0x10 + std::min<int>(c.volume, 64) : 0;
            // The high bit marks a packed cell and the low bits tell which fields follow, in this
            // order. An empty cell is the single byte 0x80. Absent fields read as 0, so an
            // arpeggio, command 0, is stored as its parameter alone.
            int mask = 0x80;
            if (note) mask |= 1;
            if (c.instrument) mask |= 2;
            if (volume) mask |= 4;
            if (cmd) mask |= 8;
            if (param) mask |= 16;
            packed.U8(mask);
            if (note) packed.U8(note);
            if (c.instrument) packed.U8(c.instrument);
            if (volume) packed.U8(volume);
            if (cmd) packed.U8(cmd);
            if (param) packed.U8(param);
        }
        b.U32(9);
        b.U8(0);
        b.U16(p.rows);
        b.U16(static_cast<int>(packed.Size()));
        b.data.insert(b.data.end(), packed.data.begin(), packed.data.end());
    }

    for (const Sample& s : song.samples) {
        // Start of the 263-byte instrument header. The fields below fill 241 bytes and the zero
        // loop after the fadeout adds the last 22; without them the sample header would begin too
        // early.
        const size_t start = b.Size();
        b.U32(263);
        b.Text(s.name, 22);
        b.U8(0);
        b.U16(1);
        b.U32(40);
        b.Zeros(96);  // every note plays sample 0
        const size_t points = std::min<size_t>(s.envelope.size(), 12);
        for (size_t i = 0; i < 12; ++i) {
            b.U16(i < points ? s.envelope[i].first : 0);
            b.U16(i < points ? s.envelope[i].second : 0);
        }
        b.Zeros(48);  // no panning envelope
        b.U8(static_cast<int>(points));
        b.U8(0);
        b.U8(std::max(0, s.sustainPoint));
        b.U8(0);
        b.U8(0);
        b.Zeros(3);
        int envType = points ? 1 : 0;
        // A sustain point of -1 is written as 0 above; this flag is what tells a player whether to
        // use it.
        if (points && s.sustainPoint >= 0) envType |= 2;
        b.U8(envType);
        b.U8(0);
        b.Zeros(4);
        b.U16(s.fadeout);
        while (b.Size() - start < 263) b.U8(0);

        int rel = 0, fine = 0;
        RelativePitch(s.c4Rate, &rel, &fine);
        b.U32(static_cast<uint32_t>(s.data.size() * 2));
        b.U32(static_cast<uint32_t>(s.loopStart * 2));
        b.U32(static_cast<uint32_t>(s.loopLength * 2));
        b.U8(std::clamp(s.volume, 0, 64));
        b.U8(fine & 0xFF);
        b.U8((s.loopLength > 0 ? 1 : 0) | 0x10);
        b.U8(std::clamp(s.panning, 0, 255));
        b.U8(rel & 0xFF);
        b.U8(0);
        b.Text(s.name, 22);
        int16_t previous = 0;
        for (int16_t v : s.data) {
            // Differences wrap at 16 bits, and the reader's running sum wraps the same way. From
            // 32767 to -32768 the step is -65535, stored as 1, and 32767 + 1 wraps to -32768.
            b.U16(static_cast<uint16_t>(v - previous));
            previous = v;
        }
    }
    return b.data;
}

// Writes the header, zeroed pointer tables, sample headers, patterns and sample data, patching a
// pointer when its block's place is known. Pointers hold the position divided by 16, so Pad16 must
// run before a block starts or its pointer would fall short of it.
std::vector<uint8_t> WriteS3m(const Song& song) {
    if (!Valid(song, 16, 99)) return {};
    for (const Pattern& p : song.patterns)
        if (p.rows != 64) return {};
    const int orders = static_cast<int>(song.orders.size() + 1) & ~1;  // even count
    const int samples = static_cast<int>(song.samples.size());
    const int patterns = static_cast<int>(song.patterns.size());
    Bytes b;
    b.Text(song.title, 28);
    b.U8(0x1A);
    b.U8(16);
    b.U16(0);
    b.U16(orders);
    b.U16(samples);
    b.U16(patterns);
    b.U16(0);
    b.U16(0x1320);
    b.U16(2);  // unsigned samples
    b.Text("SCRM", 4);
    b.U8(64);
    b.U8(song.speed);
    b.U8(song.tempo);
    b.U8(0x80 | 48);  // stereo
    b.U8(16);
    b.U8(0);
    b.Zeros(8);
    b.U16(0);
    for (int ch = 0; ch < 32; ++ch) {
        // Alternate left and right as the Amiga did: L R R L ...
        const bool right = (ch % 4 == 1) || (ch % 4 == 2);
        // 0 to 7 are left slots, 8 to 15 right, 255 is off. Channels 0, 1, 2, 3 get 0, 8, 9, 1,
        // and the pattern continues to channel 15 without using a slot twice.
        b.U8(ch < song.channels ? (right ? 8 + ch / 2 : ch / 2) : 255);
    }
    for (int i = 0; i < orders; ++i) b.U8(i < static_cast<int>(song.orders.size()) ? song.orders[static_cast<size_t>(i)] : 255);
    const size_t samplePointers = b.Size();
    b.Zeros(static_cast<size_t>(samples) * 2);
    const size_t patternPointers = b.Size();
    b.Zeros(static_cast<size_t>(patterns) * 2);

    std::vector<size_t> headerAt;
    for (int i = 0; i < samples; ++i) {
        b.Pad16();
        headerAt.push_back(b.Size());
        b.PutU16(samplePointers + static_cast<size_t>(i) * 2, static_cast<int>(b.Size() / 16));
        const Sample& s = song.samples[static_cast<size_t>(i)];
        b.U8(1);
        b.Text(s.name, 12);
        b.Zeros(3);  // data pointer, filled below
        b.U32(static_cast<uint32_t>(s.data.size()));
        b.U32(static_cast<uint32_t>(s.loopStart));
        b.U32(static_cast<uint32_t>(s.loopStart + s.loopLength));
        b.U8(std::clamp(s.volume, 0, 64));
        b.U8(0);
        b.U8(0);
        b.U8((s.loopLength > 0 ? 1 : 0) | 4);  // 16-bit
        b.U32(static_cast<uint32_t>(s.c4Rate));
        b.Zeros(12);
        b.Text(s.name, 28);
        b.Text("SCRS", 4);
    }
    for (int p = 0; p < patterns; ++p) {
        b.Pad16();
        b.PutU16(patternPointers + static_cast<size_t>(p) * 2, static_cast<int>(b.Size() / 16));
        const size_t lengthAt = b.Size();
        b.U16(0);
        const Pattern& pat = song.patterns[static_cast<size_t>(p)];
        for (int row = 0; row < pat.rows; ++row) {
            for (int ch = 0; ch < song.channels; ++ch) {
                const Cell& c = pat.cells[static_cast<size_t>(row * song.channels + ch)];
                int cmd = 0, param = 0;
                LetterEffect(c, true, &cmd, &param);
                const bool hasNote = c.note != kNoNote || c.instrument;
                const bool hasVolume = c.volume != kNoVolume;
                // Skipping empty cells also means a stored cell's first byte has a flag bit set,
                // even on channel 0, so the 0 written after the channels is unmistakably the end
                // of the row.
                if (!hasNote && !hasVolume && !cmd) continue;
                b.U8(ch | (hasNote ? 32 : 0) | (hasVolume ? 64 : 0) | (cmd ? 128 : 0));
                if (hasNote) {
                    // 255 means no note, for a cell that names just an instrument. Otherwise the
                    // octave is the high nibble: C-4 (48) becomes 0x40.
                    int note = 255;
                    if (c.note == kNoteOff) note = 254;
                    else if (c.note != kNoNote) note = ((c.note / 12) << 4) | (c.note % 12);
                    b.U8(note);
                    b.U8(c.instrument);
                }
                if (hasVolume) b.U8(std::min<int>(c.volume, 64));
                if (cmd) {
                    b.U8(cmd);
                    b.U8(param);
                }
            }
            b.U8(0);
        }
        // This length includes its own two bytes, unlike the one in WriteIt.
        b.PutU16(lengthAt, static_cast<int>(b.Size() - lengthAt));
    }
    for (int i = 0; i < samples; ++i) {
        b.Pad16();
        const uint32_t para = static_cast<uint32_t>(b.Size() / 16);
        // The 24-bit pointer is stored top byte first, at offset 13 of the sample header, then its
        // low 16 bits little-endian at 14.
        b.data[headerAt[static_cast<size_t>(i)] + 13] = static_cast<uint8_t>(para >> 16);
        b.PutU16(headerAt[static_cast<size_t>(i)] + 14, static_cast<int>(para & 0xFFFF));
        // Flipping the top bit turns signed into the unsigned data the header announces: -32768
        // becomes 0, and 0 becomes 0x8000.
        for (int16_t v : song.samples[static_cast<size_t>(i)].data) b.U16(static_cast<uint16_t>(v) ^ 0x8000);
    }
    return b.data;
}

// Pointers here are plain 32-bit byte offsets, so blocks need no padding. The instrument count is
// zero and the flags leave instrument mode off, so a cell's instrument number picks a sample
// directly.
std::vector<uint8_t> WriteIt(const Song& song) {
    if (!Valid(song, 64, 99)) return {};
    for (const Pattern& p : song.patterns)
        if (p.rows < 1 || p.rows > 200) return {};
    const int orders = static_cast<int>(song.orders.size()) + 1;  // ends with 255
    const int samples = static_cast<int>(song.samples.size());
    const int patterns = static_cast<int>(song.patterns.size());
    Bytes b;
    b.Text("IMPM", 4);
    b.Text(song.title, 26);
    b.U16(0x1004);
    b.U16(orders);
    b.U16(0);
    b.U16(samples);
    b.U16(patterns);
    b.U16(0x0214);
    b.U16(0x0214);
    b.U16(1 | 8);  // stereo, linear slides
    b.U16(0);
    b.U8(128);
    b.U8(48);
    b.U8(song.speed);
    b.U8(song.tempo);
    b.U8(128);
    b.U8(0);
    b.U16(0);
    b.U32(0);
    b.U32(0);
    for (int ch = 0; ch < 64; ++ch) {
        const bool right = (ch % 4 == 1) || (ch % 4 == 2);
        b.U8(ch < song.channels ? (right ? 48 : 16) : 128 | 32);
    }
    for (int ch = 0; ch < 64; ++ch) b.U8(64);
    for (uint8_t o : song.orders) b.U8(o);
    b.U8(255);
    const size_t sampleOffsets = b.Size();
    b.Zeros(static_cast<size_t>(samples) * 4);
    const size_t patternOffsets = b.Size();
    b.Zeros(static_cast<size_t>(patterns) * 4);

    std::vector<size_t> headerAt;
    for (int i = 0; i < samples; ++i) {
        const Sample& s = song.samples[static_cast<size_t>(i)];
        headerAt.push_back(b.Size());
        b.PutU32(sampleOffsets + static_cast<size_t>(i) * 4, static_cast<uint32_t>(b.Size()));
        b.Text("IMPS", 4);
        b.Text(s.name, 12);
        b.U8(0);
        b.U8(64);
        b.U8(1 | 2 | (s.loopLength > 0 ? 16 : 0));  // present, 16-bit, loop
        b.U8(std::clamp(s.volume, 0, 64));
        b.Text(s.name, 26);
        b.U8(1);  // signed
        // The high bit switches the default panning on; 0..255 is scaled to 0..64, so 128 becomes
        // the centre, 32.
        b.U8(0x80 | std::clamp(s.panning / 4, 0, 64));
        b.U32(static_cast<uint32_t>(s.data.size()));
        b.U32(static_cast<uint32_t>(s.loopStart));
        b.U32(static_cast<uint32_t>(s.loopStart + s.loopLength));
        b.U32(static_cast<uint32_t>(s.c4Rate));
        b.U32(0);
        b.U32(0);
        b.U32(0);  // data pointer, filled below
        b.Zeros(4);
    }
    for (int p = 0; p < patterns; ++p) {
        const Pattern& pat = song.patterns[static_cast<size_t>(p)];
        b.PutU32(patternOffsets + static_cast<size_t>(p) * 4, static_cast<uint32_t>(b.Size()));
        const size_t lengthAt = b.Size();
        b.U16(0);
        b.U16(pat.rows);
        b.Zeros(4);
        const size_t dataAt = b.Size();
        for (int row = 0; row < pat.rows; ++row) {
            for (int ch = 0; ch < song.channels; ++ch) {
                const Cell& c = pat.cells[static_cast<size_t>(row * song.channels + ch)];
                int cmd = 0, param = 0;
                LetterEffect(c, false, &cmd, &param);
                int mask = 0;
                if (c.note != kNoNote) mask |= 1;
                if (c.instrument) mask |= 2;
                if (c.volume != kNoVolume) mask |= 4;
                if (cmd) mask |= 8;
                if (!mask) continue;
                // Channels count from 1, and the high bit says a mask byte follows. Sending the
                // mask with each stored cell avoids relying on IT's reuse of the channel's
                // previous mask.
                b.U8((ch + 1) | 0x80);
                b.U8(mask);
                // IT plays a sample at its stated rate on C-5, note 60, hence the octave added:
                // C-4 goes from 48 to 60.
                if (mask & 1) b.U8(c.note == kNoteOff ? 255 : std::min(c.note + 12, 119));
                if (mask & 2) b.U8(c.instrument);
                if (mask & 4) b.U8(std::min<int>(c.volume, 64));
                if (mask & 8) {
                    b.U8(cmd);
                    b.U8(param);
                }
            }
            b.U8(0);
        }
        // Counts the packed rows without the 8-byte pattern header.
        b.PutU16(lengthAt, static_cast<int>(b.Size() - dataAt));
    }
    for (int i = 0; i < samples; ++i) {
        // 0x48 is where the data pointer sits in the sample header, after 72 bytes of other
        // fields.
        b.PutU32(headerAt[static_cast<size_t>(i)] + 0x48, static_cast<uint32_t>(b.Size()));
        for (int16_t v : song.samples[static_cast<size_t>(i)].data) b.U16(static_cast<uint16_t>(v));
    }
    return b.data;
}

}  // namespace zep::modwriter
