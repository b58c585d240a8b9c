// Storage facts about device formats.
#include "platform/gfx/format_info.h"

namespace zep::gfx {

uint32_t BytesPerPixel(Format format) {
    switch (format) {
    case FMT_A8R8G8B8:
    case FMT_X8R8G8B8:
    case FMT_D32:
    case FMT_D24S8:
    case FMT_D24X8:
    case FMT_D24X4S4:
        return 4;
    case FMT_R8G8B8:
        return 3;
    case FMT_R5G6B5:
    case FMT_X1R5G5B5:
    case FMT_A1R5G5B5:
    case FMT_A4R4G4B4:
    case FMT_X4R4G4B4:
    case FMT_A8R3G3B2:
    case FMT_A8L8:
    case FMT_D16_LOCKABLE:
    case FMT_D15S1:
    case FMT_D16:
        return 2;
    case FMT_R3G3B2:
    case FMT_A8:
    case FMT_L8:
    case FMT_A4L4:
        return 1;
    default:
        return 0;
    }
}

bool IsDepthFormat(Format format) {
    switch (format) {
    case FMT_D16_LOCKABLE:
    case FMT_D32:
    case FMT_D15S1:
    case FMT_D24S8:
    case FMT_D16:
    case FMT_D24X8:
    case FMT_D24X4S4:
        return true;
    default:
        return false;
    }
}

uint32_t FullMipLevels(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return 0;
    uint32_t levels = 1;
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++levels;
    }
    return levels;
}

}  // namespace zep::gfx
