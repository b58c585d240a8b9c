// A glTF scene converted by make3px, loaded by a scene effect and drawn on the OpenGL
// device, compared with reference pictures in tests/golden/scene/.
//
// Regenerate the references (and look at them) with:
//   ZEP_UPDATE_GOLDEN=1 ctest --test-dir <build> -R SceneGolden
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/report/message_box.h"
#include "render/display.h"
#include "render/resource_manager.h"
#include "render/shader_manager.h"
#include "render/texture_manager.h"
#include "resources/vfs.h"
#include "scene/scene_effect.h"
#include "tools/make3px/px_writer.h"
#include "tools/make3px/scene_converter.h"
#include "tools/makefont/font_builder.h"

using namespace zep;

namespace {

// Renders converted scenes through a real device and compares the frames with stored pictures. For
// every test the fixture makes a private working folder, converts the glTF scene, writes textures,
// starts the render system and loads the scene into one shared effect. Frame then clears the
// screen, renders one moment and reads the pixels back, and MatchesGolden compares them or, when
// asked, stores them as the new reference. Texts of message boxes are collected here, so that a
// test can also check that none was raised.
std::vector<std::string> g_boxes;
void KeepBox(const char*, const char* text) { g_boxes.push_back(text); }

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// An uncompressed top-left-origin 32-bit TGA.
void WriteTga(const std::filesystem::path& path, uint32_t size, uint32_t (*pixel)(uint32_t, uint32_t)) {
    // Width and height are stored as two bytes, low byte first.
    std::vector<uint8_t> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(size), uint8_t(size >> 8),
                              uint8_t(size), uint8_t(size >> 8), 32, 0x28};
    // Rows go from top to bottom. A pixel is 0xAARRGGBB and is written from its low byte up, so
    // the file gets blue, green, red, alpha.
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
            for (int i = 0; i < 4; ++i) b.push_back(uint8_t(pixel(x, y) >> (8 * i)));
    WriteBytes(path, b);
}

uint32_t Checker(uint32_t x, uint32_t y) {
    // Orange and teal squares with a white mark in the top-left square, so a flip shows.
    if (x < 8 && y < 8 && x > 2 && y > 2) return 0xFFFFFFFFu;
    // Squares are 16 pixels wide, 4 by 4 on the 64-pixel texture. Pixel (0, 0) has an even sum and
    // is teal; (16, 0) has an odd one and is orange.
    return ((x / 16) + (y / 16)) % 2 ? 0xFFE08020u : 0xFF208080u;
}
// Green fades down the texture, from C0 in row 0 to 81 in row 63, so the shading shows which way
// up it is applied. Rows must stay at or below C0, or the subtraction wraps.
uint32_t Gold(uint32_t, uint32_t y) { return 0xFF000000u | (0xF0u << 16) | ((0xC0u - y) << 8) | 0x40u; }
uint32_t Red(uint32_t, uint32_t) { return 0xFFE03020u; }
uint32_t Blue(uint32_t, uint32_t) { return 0xFF3050F0u; }

::testing::AssertionResult MatchesGolden(const gfx::ReadbackImage& picture, const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(ZEP_SCENE_GOLDEN) / (name + ".png");
    // A failed readback must not pass as a match or be stored as a reference.
    if (picture.width == 0 || picture.pixels.size() != size_t(picture.width) * picture.height)
        return ::testing::AssertionFailure() << "no picture";
    // Alpha is dropped, so only the visible colour is compared.
    std::vector<uint8_t> rgb(picture.pixels.size() * 3);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        rgb[3 * i] = uint8_t(picture.pixels[i] >> 16);
        rgb[3 * i + 1] = uint8_t(picture.pixels[i] >> 8);
        rgb[3 * i + 2] = uint8_t(picture.pixels[i]);
    }
    const char* update = std::getenv("ZEP_UPDATE_GOLDEN");
    // Only the exact value "1" counts. In this mode the picture replaces the reference and the
    // check passes without a comparison.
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
    // Set between the two read calls: the first fills in the file's own format, and the second
    // converts to the one set here, which also decides the buffer size.
    in.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> ref(PNG_IMAGE_SIZE(in));
    if (!png_image_finish_read(&in, nullptr, ref.data(), 0, nullptr))
        return ::testing::AssertionFailure() << "cannot read " << path;
    // Checked before the pixels, because the loop below uses one index for both buffers.
    if (in.width != picture.width || in.height != picture.height)
        return ::testing::AssertionFailure() << "size differs from " << path;
    // Rasterisers differ at edges: allow 0.5 % of the pixels off by more than 12.
    size_t bad = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(rgb[3 * i + c]) - int(ref[3 * i + c])) > 12) {
                ++bad;
                // A pixel counts once, however many of its channels differ.
                break;
            }
    // 0.5 % written without fractions: at 640 by 480 there are 307200 pixels, so 1536 may differ
    // and 1537 fail.
    if (bad * 200 > picture.pixels.size())
        return ::testing::AssertionFailure() << bad << " of " << picture.pixels.size() << " pixels differ from " << path;
    return ::testing::AssertionSuccess();
}

class SceneGolden : public ::testing::Test {
protected:
    void SetUp() override {
        g_boxes.clear();
        SetMessageBoxHook(KeepBox);
        previous_ = std::filesystem::current_path();
        // The process id keeps test programs running at the same time out of each other's folder.
        dir_ = std::filesystem::temp_directory_path() / ("zep_scene_golden_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // The files below and the effect's LOAD use paths relative to the current folder, so this
        // must come before both.
        std::filesystem::current_path(dir_);

        make3px::PxScene px;
        make3px::ConvertOptions options;
        ASSERT_EQ(make3px::ConvertScene(std::string(ZEP_SCENE_FIXTURES) + "/scene_fixture.gltf", options, px), "");
        std::vector<uint8_t> bytes;
        ASSERT_EQ(make3px::WritePx(px, bytes), "");
        WriteBytes("data/scenesbin/golden.3px", bytes);
        WriteTga("data/textures/checker.tga", 64, Checker);
        // Lit scenes take the material's white, not the vertex colours: the colour of
        // the box and its roof comes from their textures.
        WriteTga("data/textures/red.tga", 4, Red);
        WriteTga("data/textures/blue.tga", 4, Blue);

        VfsInit();
        // Removes any device factory set earlier, so a real device is opened and there are pixels
        // to read back.
        SetDeviceFactory(nullptr);
        ASSERT_EQ(0, InitDirect3D());
        ASSERT_EQ(0, OpenDisplay(640, 480, 32, false, false, nullptr, "test", false));
        ASSERT_EQ(0, InitResourceManager());
        ASSERT_EQ(0, StartShaderManager());
        ASSERT_EQ(0, InitImageManager());
        fx = GetSceneEffect(15);
        // Comes last, as it needs both the files and the running render system.
        ASSERT_EQ(fx->Command(0, "LOAD GOLDEN"), 0);
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped at a failed ASSERT, and then fx may still be null.
        if (fx) {
            fx->Shut();
            // Shut leaves this flag set, and the effect outlives the test. The viewport and fog
            // are put back for the same reason, or the next test would start with them.
            fx->loaded = false;
            fx->Command(0, "VIEWPORT 0 0 640 480");
            fx->Command(0, "FOG OFF");
        }
        // The reverse of the order in SetUp; the scene has already let go of its contents above.
        ShutdownImageManager();
        StopShaderManager();
        ShutdownResourceManager();
        CloseDevice();
        ShutdownDirect3D();
        VfsShutdown();
        SetMessageBoxHook(nullptr);
        // Step out of the temporary folder before deleting it.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

    gfx::ReadbackImage Frame(float t, uint32_t background) {
        gfx::Device* device = GetDevice();
        device->BeginScene();
        // The clear is limited to the current viewport, so the full screen is set first; a
        // narrower one from an earlier frame would leave old pixels around it.
        SetViewport640(0, 0, 640, 480);
        device->Clear(0, nullptr, gfx::CLEAR_TARGET | gfx::CLEAR_ZBUFFER, background, 1.0f, 0);
        // The frame clock and the argument of Render are separate, so both get the same time.
        SetFrameTime(t);
        EXPECT_EQ(fx->Render(t), 1);
        device->EndScene();
        gfx::ReadbackImage image;
        device->ReadBackBuffer(&image);
        return image;
    }

    SceneEffect* fx = nullptr;
    std::filesystem::path dir_, previous_;
};

}  // namespace

TEST_F(SceneGolden, ConvertedGltfSceneRenders) {
    SetFrameTime(0);
    fx->Start(0);
    const gfx::ReadbackImage picture = Frame(0, 0xFF000000u);
    EXPECT_TRUE(MatchesGolden(picture, "gltf_scene"));
    // The message is built only when the check fails, and then the list has a first entry; front()
    // is not reached on an empty list.
    EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
    // The box sits in the middle of the screen and is lit red; the floor shows both
    // checker colours.
    const uint32_t centre = picture.At(320, 240);
    // Red must be more than twice green. The texture has E0 against 30, or 224 against 48, so
    // dimmer light keeps the ratio, while a missing texture or box would not.
    EXPECT_GT((centre >> 16) & 0xFF, 2 * ((centre >> 8) & 0xFF)) << std::hex << centre;
}

TEST_F(SceneGolden, RightHalfViewportKeepsTheLeftHalf) {
    SetFrameTime(0);
    fx->Start(0);
    ASSERT_EQ(fx->Command(0, "VIEWPORT 320 0 320 480"), 0);
    ASSERT_EQ(fx->Command(0, "FOG ON 6 14 0.2 0.2 0.6"), 0);
    // The background is not black, so a scene that cleared the whole screen to black would be
    // noticed.
    const gfx::ReadbackImage picture = Frame(0.5f, 0xFF406020u);  // the box a quarter turned
    EXPECT_TRUE(MatchesGolden(picture, "gltf_scene_right_half"));
    // Samples 13 rows and 12 columns. The last column is x = 319, right beside the viewport's
    // edge, where an overrun by one pixel would show.
    for (uint32_t y = 0; y < 480; y += 37)
        for (uint32_t x = 0; x < 320; x += 29) ASSERT_EQ(picture.At(x, y) & 0xFFFFFF, 0x406020u) << x << "," << y << " " << std::hex << picture.At(x, y);
}

// makefont's glyphs: a line of text laid out as the text effect does (left edge at the
// cursor, advance = width + 0.5), seen by a camera straight in front, lit from the
// upper left.
TEST_F(SceneGolden, MakefontGlyphsRender) {
    make3px::PxScene font;
    makefont::MeshOptions options;
    ASSERT_EQ(makefont::BuildFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", options, font), "");
    make3px::PxScene line;
    float cursor = 0;
    // The literal is split before "A" because a hex escape takes in every hex digit that follows
    // and would swallow the letter.
    for (unsigned char c : std::string("ZEP01 \xD1\xC7\xBF" "A\xB7\xC9!")) {
        if (c == ' ') {
            // A space has no shape to measure, so it moves the cursor by a fixed amount.
            cursor += 6.5f;
            continue;
        }
        for (const make3px::PxObject& o : font.objects)
            if (o.name[0] == char(c)) {
                // A copy is moved, so the font's own glyph stays in place if its letter comes up
                // again.
                make3px::PxObject g = o;
                float width = 0;
                // The width is the rightmost point measured from the glyph's origin, including the
                // object's own offset. A glyph 5 wide puts the next one at 5.5.
                for (const Vec3& v : g.parts[0].positions) width = std::max(width, v.x + o.position.x);
                g.position.x += cursor;
                cursor += width + 0.5f;
                line.objects.push_back(g);
            }
    }
    // Twelve characters besides the space; fewer means the font lacks one of them.
    ASSERT_EQ(line.objects.size(), 12u);
    make3px::PxCamera cam;
    cam.name = "front";
    // Centred on the line, whose length is known only now, and in front of it on the +y side,
    // since the camera looks along -y.
    cam.position = {cursor * 0.5f, 110, 3.5f};
    cam.fieldOfView = 60;
    line.cameras.push_back(cam);
    make3px::PxLight light;
    light.type = 3;
    light.direction = {0.5f, -1, -0.6f};
    line.lights.push_back(light);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(make3px::WritePx(line, bytes), "");
    WriteBytes("data/scenesbin/glyphs.3px", bytes);
    WriteTga("data/textures/font.tga", 64, Gold);
    // Replaces the scene loaded in SetUp; the font texture has to be on disk by now.
    ASSERT_EQ(fx->Command(0, "LOAD GLYPHS"), 0);
    SetFrameTime(0);
    fx->Start(0);
    const gfx::ReadbackImage picture = Frame(0, 0xFF102040u);
    EXPECT_TRUE(MatchesGolden(picture, "makefont_glyphs"));
    EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}
