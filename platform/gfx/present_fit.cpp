// Where the back buffer goes in the window when presented.
#include "platform/gfx/present_fit.h"

#include <algorithm>

namespace zep::gfx {

FitRect FitPicture(uint32_t pictureWidth, uint32_t pictureHeight, int windowWidth, int windowHeight) {
    const int pw = static_cast<int>(std::min<uint32_t>(pictureWidth, 1u << 20));
    const int ph = static_cast<int>(std::min<uint32_t>(pictureHeight, 1u << 20));
    if (windowWidth <= 0 || windowHeight <= 0 || pw <= 0 || ph <= 0) return {0, 0, pw, ph};
    const double scale = std::min(static_cast<double>(windowWidth) / pw, static_cast<double>(windowHeight) / ph);
    const int w = std::min(windowWidth, static_cast<int>(pw * scale + 0.5));
    const int h = std::min(windowHeight, static_cast<int>(ph * scale + 0.5));
    return {(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
}

}  // namespace zep::gfx
