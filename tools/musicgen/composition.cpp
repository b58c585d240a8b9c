// The generated track: A minor, Am F C G, four on the floor, with a breakdown and a bridge.
#include "tools/musicgen/composition.h"

#include <array>

#include "tools/musicgen/instruments.h"

namespace zep::musicgen {

namespace {

using modwriter::Cell;
using modwriter::Effect;
using modwriter::kNoteOff;

// Channel roles.
enum Channel { kChKick, kChSnare, kChHat, kChBass, kChPad0, kChPad1, kChPad2, kChLead, kChArp, kChEcho };

// Notes count semitones from C-0: C-4 = 48.
constexpr int C = 0, D = 2, E = 4, F = 5, G = 7, A = 9, B = 11;
// Twelve semitones per octave, so N(A, 2) is 2 * 12 + 9 = 33 and N(C, 4) is 48.
constexpr int N(int name, int octave) { return octave * 12 + name; }

// The triads are placed so that few voices move between bars: from the first chord to the second
// only the top voice changes, E-4 to F-4, while A-3 and C-4 stay.
struct Chord {
    int root;                 // bass note
    std::array<int, 3> pad;   // voice-led triad
};
const std::array<Chord, 4> kProgression = {{
    {N(A, 2), {N(A, 3), N(C, 4), N(E, 4)}},
    {N(F, 2), {N(A, 3), N(C, 4), N(F, 4)}},
    {N(C, 3), {N(G, 3), N(C, 4), N(E, 4)}},
    {N(G, 2), {N(G, 3), N(B, 3), N(D, 4)}},
}};

// Rows count from the start of the pattern, and a note covers row up to but not including row +
// length: {0, ..., 4} occupies rows 0 to 3.
struct Note {
    int row, note, length;
};

// Two melodies over the four bars.
const std::vector<Note> kMelodyA = {
    {0, N(E, 5), 4},  {4, N(A, 5), 2},  {6, N(G, 5), 2},  {8, N(E, 5), 4},  {12, N(D, 5), 2}, {14, N(C, 5), 2},
    {16, N(C, 5), 4}, {20, N(A, 4), 4}, {24, N(C, 5), 2}, {26, N(D, 5), 2}, {28, N(E, 5), 4},
    {32, N(G, 5), 4}, {36, N(E, 5), 2}, {38, N(G, 5), 2}, {40, N(C, 6), 6}, {46, N(B, 5), 2},
    {48, N(D, 5), 4}, {52, N(G, 5), 4}, {56, N(B, 5), 4}, {60, N(D, 6), 4},
};
const std::vector<Note> kMelodyB = {
    {0, N(A, 5), 6},  {6, N(G, 5), 2},  {8, N(E, 5), 6},  {14, N(C, 5), 2},
    {16, N(F, 5), 4}, {20, N(E, 5), 2}, {22, N(F, 5), 2}, {24, N(A, 5), 8},
    {32, N(G, 5), 2}, {34, N(E, 5), 2}, {36, N(C, 5), 4}, {40, N(E, 5), 2}, {42, N(G, 5), 2}, {44, N(C, 6), 4},
    {48, N(B, 5), 4}, {52, N(A, 5), 2}, {54, N(G, 5), 2}, {56, N(D, 5), 8},
};

constexpr int kOutroRows = 41;

// Hats, Kick and Full are cumulative, each adding a layer to the one before; HalfTime is a
// separate groove with its own hats.
enum class Drums { None, Hats, Kick, Full, HalfTime };

// The defaults describe a pattern with pads alone, so each entry in ComposeSong names just what it
// changes. The lead pointer is not owned and must outlive the Build call.
struct Arrangement {
    Drums drums = Drums::None;
    bool bass = false;
    bool sixteenthHats = false;
    const std::vector<Note>* lead = nullptr;
    int leadVolume = 44;
    bool echo = false;
    bool arp = false;
    bool roll = false;      // snare roll over the last bar
    bool crash = false;     // open hat on the first beat
    int padVolume = 22;
    bool padSwell = false;  // pad rises bar by bar
    bool outro = false;
};

// Writes go straight into the caller's pattern. Rows outside 0 to kRows - 1 are dropped silently,
// which lets callers shift a phrase without checking its tail; channels are not checked.
class PatternBuilder {
public:
    explicit PatternBuilder(modwriter::Pattern& pattern) : p_(pattern) {}
    // A later Put replaces the note, instrument and volume of an earlier one in the same cell, so
    // layering depends on call order. The cell's effect is left as it was. Values are narrowed to
    // bytes without clamping.
    void Put(int row, int channel, int note, int instrument, int volume) {
        if (row < 0 || row >= kRows) return;
        Cell& c = p_.At(row, channel, kChannels);
        c.note = static_cast<uint8_t>(note);
        c.instrument = note == kNoteOff ? 0 : static_cast<uint8_t>(instrument);
        c.volume = static_cast<uint8_t>(volume);
    }
    // Writes a release only where no note stands, so it never cuts off a note already placed
    // there.
    void Off(int row, int channel) {
        if (row < 0 || row >= kRows) return;
        Cell& c = p_.At(row, channel, kChannels);
        if (c.note == modwriter::kNoNote) c.note = kNoteOff;
    }
    // The first effect in a cell wins, the reverse of Put, where the last note wins.
    void Fx(int row, int channel, Effect effect, int param) {
        if (row < 0 || row >= kRows) return;
        Cell& c = p_.At(row, channel, kChannels);
        if (c.effect != Effect::None) return;
        c.effect = effect;
        c.param = static_cast<uint8_t>(param);
    }

private:
    modwriter::Pattern& p_;
};

void Melody(PatternBuilder& b, const std::vector<Note>& melody, int channel, int shift, int volume, bool vibrato) {
    for (const Note& n : melody) {
        b.Put(n.row + shift, channel, n.note, kLead, volume);
        // Vibrato begins two rows after the attack, so the note first sounds steady. A note of
        // length 4 at row 0 gets it on rows 2 and 3; shorter notes get none.
        if (vibrato && n.length >= 4)
            for (int r = n.row + 2; r < n.row + n.length; ++r) b.Fx(r + shift, channel, Effect::Vibrato, 0x34);
    }
    // Release before a gap, so held notes do not ring into the next phrase.
    for (size_t i = 0; i < melody.size(); ++i) {
        const int end = melody[i].row + melody[i].length;
        const bool gap = i + 1 == melody.size() || melody[i + 1].row > end;
        if (gap) b.Off(end + shift, channel);
    }
}

void Build(modwriter::Pattern& pattern, const Arrangement& a) {
    PatternBuilder b(pattern);
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& chord = kProgression[static_cast<size_t>(bar)];
        const int at = bar * 16;
        // The swell gives 10, 16, 22 and 28 over the four bars, ending at the padVolume of 28 that
        // the second intro pattern holds.
        const int padVolume = a.padSwell ? 10 + bar * 6 : a.padVolume;
        for (int v = 0; v < 3; ++v) b.Put(at, kChPad0 + v, chord.pad[static_cast<size_t>(v)], kPad, padVolume);

        if (a.bass) {
            // Octave bass on eighths, the last eighth of the bar leading on.
            for (int r = 0; r < 16; r += 2) {
                // Rows 0, 4, 8 and 12 of the bar play the root at volume 50, and the rows halfway
                // between play an octave higher at 40.
                const int note = chord.root + ((r / 2) % 2 ? 12 : 0);
                b.Put(at + r, kChBass, note, kBass, r % 4 ? 40 : 50);
            }
        }
        if (a.arp) {
            // The pad triad an octave up, then its middle note two octaves up. The first chord's
            // 45, 48, 52 become 57, 60, 64, 72.
            const int tones[4] = {chord.pad[0] + 12, chord.pad[1] + 12, chord.pad[2] + 12, chord.pad[1] + 24};
            for (int r = 0; r < 16; ++r) b.Put(at + r, kChArp, tones[r % 4], kPluck, r % 4 ? 16 : 24);
        }
        switch (a.drums) {
        case Drums::None: break;
        case Drums::Hats:
        case Drums::Kick:
        case Drums::Full:
            for (int r = 2; r < 16; r += 4) b.Put(at + r, kChHat, N(C, 4), kClosedHat, 30);
            // Fills the odd rows, which never collide with the louder off-beat hats on rows 2, 6,
            // 10 and 14.
            if (a.sixteenthHats)
                for (int r = 1; r < 16; r += 2) b.Put(at + r, kChHat, N(C, 4), kClosedHat, 14);
            if (a.drums == Drums::Hats) break;
            for (int r = 0; r < 16; r += 4) b.Put(at + r, kChKick, N(C, 4), kKick, 64);
            if (a.drums == Drums::Full) {
                b.Put(at + 4, kChSnare, N(C, 4), kSnare, 52);
                b.Put(at + 12, kChSnare, N(C, 4), kSnare, 52);
                // A quiet extra snare on the last row of the second and fourth bars leads into the
                // next one.
                if (bar % 2 == 1) b.Put(at + 15, kChSnare, N(C, 4), kSnare, 24);
            }
            break;
        case Drums::HalfTime:
            b.Put(at, kChKick, N(C, 4), kKick, 64);
            b.Put(at + 10, kChKick, N(C, 4), kKick, 48);
            b.Put(at + 8, kChSnare, N(C, 4), kSnare, 56);
            for (int r = 0; r < 16; r += 2) b.Put(at + r, kChHat, N(C, 4), kClosedHat, r % 4 ? 14 : 26);
            break;
        }
    }
    if (a.crash) b.Put(0, kChHat, N(C, 4), kOpenHat, 44);
    if (a.roll) {
        // Every second row from 48 to 54, then every row from 56 to 63, with volume climbing from
        // 24 to 54. Running after the drums, it replaces their snares in the last bar: a Full
        // backbeat on row 52 drops from 52 to 32.
        for (int r = 48; r < 64; r += (r < 56 ? 2 : 1)) b.Put(r, kChSnare, N(C, 4), kSnare, 24 + (r - 48) * 2);
    }
    if (a.lead) {
        Melody(b, *a.lead, kChLead, 0, a.leadVolume, true);
        // The echo is the same melody three rows later at a third of the volume, rounded down: 44
        // gives 14. It has its own channel, so it does not cut off the lead.
        if (a.echo) Melody(b, *a.lead, kChEcho, 3, a.leadVolume / 3, false);
    }
    if (a.outro) {
        // One last Am, held, then released into silence.
        PatternBuilder o(pattern);
        // The bar loop above has already written pads for all four bars, so every cell is cleared
        // before the ending is placed.
        for (int r = 0; r < kRows; ++r)
            for (int ch = 0; ch < kChannels; ++ch) pattern.At(r, ch, kChannels) = Cell{};
        const Chord& am = kProgression[0];
        o.Put(0, kChKick, N(C, 4), kKick, 64);
        o.Put(0, kChHat, N(C, 4), kOpenHat, 40);
        o.Put(0, kChBass, am.root, kBass, 50);
        for (int v = 0; v < 3; ++v) o.Put(0, kChPad0 + v, am.pad[static_cast<size_t>(v)], kPad, 26);
        o.Put(0, kChLead, N(A, 5), kLead, 36);
        for (int r = 2; r < 24; ++r) o.Fx(r, kChLead, Effect::Vibrato, 0x24);
        o.Put(16, kChArp, N(E, 5), kPluck, 18);
        o.Put(20, kChArp, N(C, 5), kPluck, 14);
        o.Put(24, kChArp, N(A, 4), kPluck, 10);
        // The arpeggio channel is left out because its last note starts on this same row.
        for (int ch : {kChBass, kChPad0, kChPad1, kChPad2, kChLead}) o.Off(24, ch);
        // The song ends once the release has died away.
        o.Fx(kOutroRows - 1, kChKick, Effect::PatternBreak, 0);
    }
}

}  // namespace

// The two numbers are a first position in song.orders and a count of positions. They must be kept
// in step with that list: the finale's 16 and 3 cover its entries 4, 5 and 9.
std::vector<Section> Sections() {
    return {
        {"intro", 0, 2},     {"build", 2, 2},  {"theme A", 4, 4},  {"breakdown", 8, 2}, {"theme B", 10, 4},
        {"bridge", 14, 2},   {"finale", 16, 3}, {"outro", 19, 1},
    };
}

modwriter::Song ComposeSong() {
    modwriter::Song song;
    song.title = "zep01";
    song.channels = kChannels;
    song.speed = kSpeed;
    song.tempo = kTempo;
    song.samples = MakeInstruments();

    // An entry's place in this list is the number song.orders uses for it, so inserting or moving
    // one means renumbering the orders.
    const std::vector<Arrangement> patterns = {
        /* 0 intro 1   */ {.drums = Drums::None, .padSwell = true},
        /* 1 intro 2   */ {.drums = Drums::Hats, .arp = true, .padVolume = 28},
        /* 2 build 1   */ {.drums = Drums::Kick, .bass = true, .arp = true, .padVolume = 28},
        /* 3 build 2   */ {.drums = Drums::Full, .bass = true, .sixteenthHats = true, .arp = true, .roll = true, .padVolume = 28},
        /* 4 theme A   */ {.drums = Drums::Full, .bass = true, .lead = &kMelodyA, .echo = true, .crash = true},
        /* 5 theme A+  */ {.drums = Drums::Full, .bass = true, .sixteenthHats = true, .lead = &kMelodyA, .echo = true, .arp = true},
        /* 6 breakdown */ {.drums = Drums::None, .lead = &kMelodyB, .leadVolume = 34, .echo = true, .padVolume = 30},
        /* 7 break up  */ {.drums = Drums::Hats, .sixteenthHats = true, .lead = &kMelodyB, .leadVolume = 38, .echo = true, .roll = true, .padVolume = 30},
        /* 8 theme B   */ {.drums = Drums::Full, .bass = true, .lead = &kMelodyB, .echo = true, .crash = true},
        /* 9 theme B+  */ {.drums = Drums::Full, .bass = true, .sixteenthHats = true, .lead = &kMelodyB, .echo = true, .arp = true},
        /* 10 bridge   */ {.drums = Drums::HalfTime, .bass = true, .arp = true, .padVolume = 26},
        /* 11 bridge+  */ {.drums = Drums::HalfTime, .bass = true, .arp = true, .roll = true, .padVolume = 26},
        /* 12 outro    */ {.outro = true},
    };
    for (const Arrangement& a : patterns) Build(song.AddPattern(kRows), a);
    // Twenty positions drawn from thirteen patterns. The outro, 12, must stay last, since its
    // pattern break cuts it short to end the song.
    song.orders = {0, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9, 8, 9, 10, 11, 4, 5, 9, 12};
    return song;
}

}  // namespace zep::musicgen
