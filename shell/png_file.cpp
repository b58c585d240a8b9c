// PNG frames through stb_image_write.
#include "shell/png_file.h"

#include <stb_image_write.h>

#include <vector>

namespace zep {

int WritePngFile(const char* path, uint32_t width, uint32_t height, const uint32_t* argb) {
    if (!path || !argb || width == 0 || height == 0 || width > 16384 || height > 16384) return -1;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
        rgb[i * 3 + 0] = static_cast<uint8_t>(argb[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(argb[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(argb[i]);
    }
    const int ok = stbi_write_png(path, static_cast<int>(width), static_cast<int>(height), 3, rgb.data(),
                                  static_cast<int>(width * 3));
    return ok ? 0 : -1;
}

}  // namespace zep
