// The rendering core on a scratch data tree, for the effect tests and benchmarks.
#include "tests/effects/render_world.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/gfx/recording_backend.h"
#include "render/display.h"
#include "render/resource_manager.h"
#include "render/shader_manager.h"
#include "render/shader_script.h"
#include "render/texture_manager.h"
#include "resources/text_table.h"
#include "resources/vfs.h"

namespace zep::fxtest {

namespace {

// Builds the surroundings an effect test needs: fixture files under the current directory, then
// the file system, device and managers that read them. StartRenderWorld writes the files first,
// starts the parts in dependency order and stops at the first failure, returning its name.
// StopRenderWorld takes the parts down in reverse. The device factory is shared state, set before
// the display opens and put back to null at the end.
std::unique_ptr<gfx::Device> MakeRecorder() { return gfx::MakeRecordingDevice(); }

// Smooth patterns (so that the pictures depend little on the device's filtering): waves
// for the tunnel and the water, seamless under wrap addressing, and an environment map.
uint32_t Tiles(uint32_t x, uint32_t y) {
    // One sine period across and two cosine periods down fit 64 pixels exactly, which makes the
    // edges meet. The channel factors stay between 0.2 and 0.9, so no byte overflows.
    const double pi = 3.14159265358979;
    const double u = 0.5 + 0.5 * std::sin(2 * pi * x / 64.0), v = 0.5 + 0.5 * std::cos(2 * pi * y / 32.0);
    const auto channel = [](double c) { return static_cast<uint32_t>(c * 255.0 + 0.5); };
    return 0xFF000000u | (channel(0.2 + 0.7 * u) << 16) | (channel(0.3 + 0.4 * v) << 8) | channel(0.9 - 0.6 * u * v);
}
// Both coordinates must stay below 64: at 63 a channel holds 252, but y = 64 would spill into red.
uint32_t EnvMap(uint32_t x, uint32_t y) { return 0xFF000000u | ((x * 4) << 16) | ((y * 4) << 8) | (255 - x * 2); }

}  // namespace

std::filesystem::path SourceDir() {
    const char* dir = std::getenv("ZEP_SOURCE_DIR");
    // Only an unset variable falls back to the built-in path; one set to an empty string is still
    // used.
    return dir ? std::filesystem::path(dir) : std::filesystem::path(ZEP_EFFECTS_SOURCE_DIR);
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

void WriteTga(const std::filesystem::path& path, uint32_t w, uint32_t h, uint32_t (*pixel)(uint32_t, uint32_t)) {
    // Sizes go in as two bytes, low byte first, so each side is limited to 65535.
    std::vector<uint8_t> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8),
                              static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8), 32, 0x28};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t p = pixel(x, y);
            // Lowest byte first turns 0xAARRGGBB into blue, green, red, alpha.
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(p >> (8 * i)));
        }
    WriteFile(path, b);
}

std::string StartRenderWorld(bool gl) {
    // A missing fixture ends the start before anything is written or initialised.
    std::ifstream shaders(SourceDir() / "tests/effects/data/shaders/effects.txt", std::ios::binary);
    if (!shaders.good()) return "shader fixture not found under " + SourceDir().string();
    WriteFile("data/shaders/effects.txt", std::string(std::istreambuf_iterator<char>(shaders), {}));
    WriteTga("data/textures/tiles.tga", 64, 64, Tiles);
    WriteTga("data/textures/envmap.tga", 64, 64, EnvMap);

    VfsInit();
    // Must precede OpenDisplay, so that the chosen kind of device is the one opened.
    SetDeviceFactory(gl ? nullptr : MakeRecorder);
    if (InitDirect3D() != 0) return "InitDirect3D";
    if (OpenDisplay(640, 480, 32, false, false, nullptr, "test", false) != 0) return "OpenDisplay";
    if (InitResourceManager() != 0) return "InitResourceManager";
    if (StartShaderManager() != 0) return "StartShaderManager";
    if (ParseShaderFile("data/shaders/effects.txt") != 0) return "ParseShaderFile";
    if (InitImageManager() != 0) return "InitImageManager";
    return "";
}

void StopRenderWorld() {
    ShutdownImageManager();
    StopShaderManager();
    ShutdownResourceManager();
    CloseDevice();
    ShutdownDirect3D();
    SetDeviceFactory(nullptr);
    // The table is loaded by tests, not by StartRenderWorld, but is released here with the rest.
    FreeTextTable();
    VfsShutdown();
}

}  // namespace zep::fxtest
