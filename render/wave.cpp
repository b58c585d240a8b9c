// Evaluation of the periodic waves that animate shader passes.
#include <cmath>

#include "render/shader_manager.h"

namespace zep {

float EvaluateWave(const Wave& wave, float t) {
    const float f = wave.frequency * t;
    float x = static_cast<float>((f - std::floor(f)) + wave.offset);
    x = x - std::floor(x);
    double value;
    switch (wave.type) {
        case kWaveConstant:
            return wave.base;
        case kWaveSin:
            value = std::sin(x * 2.0 * M_PI);
            break;
        case kWaveTriangle:
            value = x < 0.5f ? 2.0 * x : 1.0 - 2.0 * (x - 0.5);
            break;
        case kWaveSquare:
            value = x <= 0.5f ? 1.0 : -1.0;
            break;
        case kWaveSawtooth:
            value = x;
            break;
        case kWaveInvSawtooth:
            value = 1.0 - x;
            break;
        default:
            return 0.0f;
    }
    return static_cast<float>(wave.base + value * wave.amplitude);
}

}  // namespace zep
