// Where the back buffer goes in the window when presented: scaled to fit, aspect kept.
#pragma once
#include <cstdint>

namespace zep::gfx {

struct FitRect {
    int x, y, width, height;  // window pixels from the top-left corner
};

// The largest rectangle of the picture's aspect that fits the window, centred. A window
// without a size gets the picture at its own size.
FitRect FitPicture(uint32_t pictureWidth, uint32_t pictureHeight, int windowWidth, int windowHeight);

}  // namespace zep::gfx
