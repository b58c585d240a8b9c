// Drum, bass, pad, lead and pluck samples built from sines, band-limited saws and noise.
#include "tools/musicgen/instruments.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zep::musicgen {

namespace {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kC4 = 261.6255653;

// A small linear congruential generator: the same noise on every machine.
class Noise {
public:
    double Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
    }

private:
    uint32_t state_ = 0x2E01u;
};

int16_t ToPcm(double v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)); }

// Band-limited saw at phase p (cycles), harmonics below the limit.
double Saw(double p, int harmonics) {
    double v = 0.0;
    for (int k = 1; k <= harmonics; ++k) v += std::sin(2 * kPi * k * p) / k;
    return v * (2.0 / kPi);
}

double Square(double p, int harmonics) {
    double v = 0.0;
    for (int k = 1; k <= harmonics; k += 2) v += std::sin(2 * kPi * k * p) / k;
    return v * (4.0 / kPi);
}

modwriter::Sample Named(const char* name, int volume, int panning) {
    modwriter::Sample s;
    s.name = name;
    s.volume = volume;
    s.panning = panning;
    s.c4Rate = static_cast<int>(kRate);
    return s;
}

modwriter::Sample Kick() {
    modwriter::Sample s = Named("kick", 64, 128);
    const int n = static_cast<int>(0.35 * kRate);
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = i / kRate;
        const double freq = 45.0 + 110.0 * std::exp(-t * 28.0);
        phase += freq / kRate;
        const double body = std::sin(2 * kPi * phase) * std::exp(-t * 7.0);
        const double click = (i < 90) ? 0.4 * std::sin(2 * kPi * 1800.0 * t) * (1.0 - i / 90.0) : 0.0;
        s.data.push_back(ToPcm(0.85 * body + click));
    }
    return s;
}

modwriter::Sample Snare() {
    modwriter::Sample s = Named("snare", 56, 128);
    Noise noise;
    const int n = static_cast<int>(0.25 * kRate);
    double low = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = i / kRate;
        const double white = noise.Next();
        low += (white - low) * 0.35;  // keep the crack, soften the hiss
        const double tone = std::sin(2 * kPi * 185.0 * t) * std::exp(-t * 30.0);
        s.data.push_back(ToPcm(0.55 * (white - 0.5 * low) * std::exp(-t * 16.0) + 0.5 * tone));
    }
    return s;
}

modwriter::Sample Hat(const char* name, double seconds, double decay) {
    modwriter::Sample s = Named(name, 40, 160);
    Noise noise;
    const int n = static_cast<int>(seconds * kRate);
    double previous = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = i / kRate;
        const double white = noise.Next();
        const double high = white - previous;  // first difference: a gentle high-pass
        previous = white;
        s.data.push_back(ToPcm(0.5 * high * std::exp(-t * decay)));
    }
    return s;
}

// A looped tone of whole cycles: `cycles` periods over `frames` frames, the sample's
// C-4 rate scaled so that it sounds at C-4.
template <typename Wave>
modwriter::Sample LoopedTone(const char* name, int frames, int cycles, Wave wave) {
    modwriter::Sample s = Named(name, 64, 128);
    for (int i = 0; i < frames; ++i) s.data.push_back(ToPcm(wave(static_cast<double>(i) / frames)));
    s.loopStart = 0;
    s.loopLength = frames;
    const double pitch = cycles * kRate / frames;
    s.c4Rate = static_cast<int>(std::lround(kRate * kC4 / pitch));
    return s;
}

}  // namespace

std::vector<modwriter::Sample> MakeInstruments() {
    std::vector<modwriter::Sample> all;
    all.push_back(Kick());
    all.push_back(Snare());
    all.push_back(Hat("closed hat", 0.06, 70.0));
    all.push_back(Hat("open hat", 0.35, 9.0));

    // Bass: one cycle of a mellow saw; the envelope gives it a pluck.
    modwriter::Sample bass = LoopedTone("bass", 256, 1, [](double x) { return 0.7 * Saw(x, 14) + 0.2 * std::sin(2 * kPi * x); });
    bass.volume = 56;
    bass.envelope = {{0, 64}, {4, 50}, {30, 34}};
    bass.sustainPoint = 2;
    bass.fadeout = 0x600;
    all.push_back(bass);

    // Pad: three saws 131, 132 and 130 cycles over half a second: a slow chorus.
    modwriter::Sample pad = LoopedTone("pad", 22050, 131, [](double x) {
        return 0.28 * (Saw(131 * x, 10) + Saw(132 * x, 10) + Saw(130 * x, 10));
    });
    pad.volume = 40;
    pad.envelope = {{0, 0}, {24, 56}, {48, 64}};
    pad.sustainPoint = 2;
    pad.fadeout = 0x180;
    all.push_back(pad);

    // Lead: two squares a cycle apart over a quarter second, softened.
    modwriter::Sample lead = LoopedTone("lead", 11025, 65, [](double x) {
        return 0.3 * (Square(65 * x, 9) + Square(66 * x, 9)) + 0.15 * std::sin(2 * kPi * 130 * x);
    });
    lead.volume = 48;
    lead.envelope = {{0, 64}, {6, 52}, {40, 46}};
    lead.sustainPoint = 2;
    lead.fadeout = 0x300;
    all.push_back(lead);

    // Pluck: a bright saw that dies away by itself.
    modwriter::Sample pluck = LoopedTone("pluck", 128, 1, [](double x) { return 0.8 * Saw(x, 24); });
    pluck.volume = 48;
    pluck.envelope = {{0, 64}, {3, 40}, {12, 12}, {30, 0}};
    pluck.fadeout = 0x800;
    all.push_back(pluck);
    return all;
}

}  // namespace zep::musicgen
