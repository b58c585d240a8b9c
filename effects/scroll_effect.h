// The scroll effects "SCROLL_00" ... "SCROLL_03": one picture sliding horizontally.
#pragma once
#include <cstdint>

#include "demosys/effect.h"

namespace zep {

class ScrollEffect : public Effect {
public:
    explicit ScrollEffect(const char* name);
    int Start(float t) override;
    int Render(float t) override;
    // LAYER is not handled: a scroll stays in its layer.
    int Command(float t, const char* text) override;

    // Left edge of the picture at time t.
    float XAt(float t) const { return baseX - (t - referenceTime) * speed; }

    float referenceTime = 0.0f;
    float speed = 0.0f;  // pixels per second, leftwards
    float baseX = 0.0f;
    float y = 0.0f;
    int32_t image = -1;
};

}  // namespace zep
