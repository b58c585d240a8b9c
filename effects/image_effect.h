// The image effects "IMAGE_00" ... "IMAGE_31": flip-books of pictures with fades.
#pragma once
#include <cstdint>

#include "demosys/effect.h"

namespace zep {

class ImageEffect : public Effect {
public:
    explicit ImageEffect(const char* name);
    ~ImageEffect() override;
    int Shut() override;
    int Start(float t) override;
    int Render(float t) override;
    int Command(float t, const char* text) override;

    struct Position {
        float x, y;
    };

    // Frame shown at time t (-1 for none: nothing loaded or an empty frame).
    int FrameAt(float t) const;
    // Colour of the picture at time t; false when the fade leaves it invisible.
    bool ColourAt(float t, uint32_t& argb) const;

    bool loaded = false;
    int additive = 0;
    int32_t* frames = nullptr;          // owned; image handle per frame, -1 empty
    Position* framePositions = nullptr; // owned; top-left per frame
    int count = 0;
    float frameDuration = 1.0f;
    float startTime = 0.0f;
    bool fadingOut = false;
    bool fadingIn = false;
    float fadeStart = 0.0f;
    float fadeDuration = 0.0f;

private:
    int LoadFrames(const char* text);
};

}  // namespace zep
