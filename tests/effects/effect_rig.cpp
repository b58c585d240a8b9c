// Test rig for the effects: the rendering core on a scratch data tree, frames, pictures.
#include "tests/effects/effect_rig.h"

#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "effects/effect_draw.h"
#include "platform/gfx/recording_device.h"
#include "platform/report/message_box.h"
#include "render/display.h"
#include "render/resource_manager.h"
#include "render/shader_script.h"
#include "render/texture_manager.h"
#include "resources/text_table.h"
#include "resources/vfs.h"

namespace zep::fxtest {

namespace {

void RecordBox(const char*, const char* text) { Boxes().push_back(text); }

void RecordItem(const RenderItem& item, void*) {
    SubmittedItem s;
    s.item = item;
    if (item.vertices) s.vertices.assign(item.vertices, item.vertices + item.vertexCount);
    if (item.indices) s.indices.assign(item.indices, item.indices + 3 * item.triangleCount);
    Submitted().push_back(std::move(s));
}

std::unique_ptr<gfx::Device> MakeRecorder() { return std::make_unique<gfx::RecordingDevice>(); }

// A colourful checker for the tunnel and the water, and a smooth environment map.
uint32_t Tiles(uint32_t x, uint32_t y) {
    const bool odd = ((x / 8) + (y / 8)) % 2;
    return odd ? 0xFFE0A030u : 0xFF2050C0u;
}
uint32_t EnvMap(uint32_t x, uint32_t y) {
    return 0xFF000000u | ((x * 4) << 16) | ((y * 4) << 8) | (255 - x * 2);
}

// The source tree: ZEP_SOURCE_DIR from the environment, else the one this was built from.
std::filesystem::path SourceDir() {
    const char* dir = std::getenv("ZEP_SOURCE_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::path(ZEP_EFFECTS_SOURCE_DIR);
}

}  // namespace

std::vector<std::string>& Boxes() {
    static std::vector<std::string> boxes;
    return boxes;
}

std::vector<SubmittedItem>& Submitted() {
    static std::vector<SubmittedItem> items;
    return items;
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
    std::vector<uint8_t> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8),
                              static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8), 32, 0x28};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t p = pixel(x, y);
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(p >> (8 * i)));
        }
    WriteFile(path, b);
}

void EffectRig::SetUp() {
    Boxes().clear();
    Submitted().clear();
    SetMessageBoxHook(RecordBox);
    SetSubmitObserver(RecordItem, nullptr);
    previousDir_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("zep_effects_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);

    std::ifstream shaders(SourceDir() / "tests/effects/data/shaders/effects.txt", std::ios::binary);
    ASSERT_TRUE(shaders.good()) << "shader fixture not found; ZEP_SOURCE_DIR=" << SourceDir();
    WriteFile("data/shaders/effects.txt", std::string(std::istreambuf_iterator<char>(shaders), {}));
    WriteTga("data/textures/tiles.tga", 64, 64, Tiles);
    WriteTga("data/textures/envmap.tga", 64, 64, EnvMap);

    VfsInit();
    SetDeviceFactory(gl_ ? nullptr : MakeRecorder);
    ASSERT_EQ(0, InitDirect3D());
    ASSERT_EQ(0, OpenDisplay(640, 480, 32, false, false, nullptr, "test", false));
    ASSERT_EQ(0, InitResourceManager());
    ASSERT_EQ(0, StartShaderManager());
    ASSERT_EQ(0, ParseShaderFile("data/shaders/effects.txt"));
    ASSERT_EQ(0, InitImageManager());
}

void EffectRig::TearDown() {
    ShutdownImageManager();
    StopShaderManager();
    ShutdownResourceManager();
    CloseDevice();
    ShutdownDirect3D();
    SetDeviceFactory(nullptr);
    FreeTextTable();
    VfsShutdown();
    SetSubmitObserver(nullptr, nullptr);
    SetMessageBoxHook(nullptr);
    std::filesystem::current_path(previousDir_);
    std::filesystem::remove_all(dir_);
}

int EffectRig::Frame(Effect& effect, float t, uint32_t background) {
    gfx::Device* device = GetDevice();
    device->BeginScene();
    SetViewport640(0, 0, 640, 480);
    device->Clear(0, nullptr, gfx::CLEAR_TARGET | gfx::CLEAR_ZBUFFER, background, 1.0f, 0);
    SetFrameTime(t);
    const int result = effect.Render(t);
    DrawQueue();
    device->EndScene();
    return result;
}

gfx::ReadbackImage EffectRig::Picture() {
    gfx::ReadbackImage image;
    GetDevice()->ReadBackBuffer(&image);
    return image;
}

::testing::AssertionResult MatchesGolden(const gfx::ReadbackImage& picture, const std::string& name) {
    const std::filesystem::path path = SourceDir() / "tests/golden/effects" / (name + ".png");
    if (picture.width == 0 || picture.pixels.size() != size_t(picture.width) * picture.height)
        return ::testing::AssertionFailure() << "no picture";
    // Back-buffer values are 0xAARRGGBB words; PNG wants bytes in R, G, B order.
    std::vector<uint8_t> rgb(size_t(picture.width) * picture.height * 3);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        rgb[3 * i] = uint8_t(picture.pixels[i] >> 16);
        rgb[3 * i + 1] = uint8_t(picture.pixels[i] >> 8);
        rgb[3 * i + 2] = uint8_t(picture.pixels[i]);
    }
    const char* update = std::getenv("ZEP_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(path.parent_path());
        png_image out = {};
        out.version = PNG_IMAGE_VERSION;
        out.width = picture.width;
        out.height = picture.height;
        out.format = PNG_FORMAT_RGB;
        if (!png_image_write_to_file(&out, path.c_str(), 0, rgb.data(), 0, nullptr))
            return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess();
    }
    png_image in = {};
    in.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&in, path.c_str()))
        return ::testing::AssertionFailure() << "no reference " << path << " (make it with ZEP_UPDATE_GOLDEN=1)";
    in.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> ref(PNG_IMAGE_SIZE(in));
    if (!png_image_finish_read(&in, nullptr, ref.data(), 0, nullptr))
        return ::testing::AssertionFailure() << "cannot read " << path;
    if (in.width != picture.width || in.height != picture.height)
        return ::testing::AssertionFailure() << "size " << picture.width << "x" << picture.height << " vs "
                                             << in.width << "x" << in.height;
    size_t bad = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(rgb[3 * i + c]) - int(ref[3 * i + c])) > 12) {
                ++bad;
                break;
            }
    if (bad * 200 > picture.pixels.size())
        return ::testing::AssertionFailure() << bad << " of " << picture.pixels.size() << " pixels differ from "
                                             << path;
    return ::testing::AssertionSuccess();
}

}  // namespace zep::fxtest
