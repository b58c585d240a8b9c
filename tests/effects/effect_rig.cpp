// Test rig for the effects: the rendering core on a scratch data tree, frames, pictures.
#include "tests/effects/effect_rig.h"

#include <png.h>
#include <unistd.h>

#include <cstdlib>

#include "effects/effect_draw.h"
#include "platform/report/message_box.h"
#include "render/display.h"
#include "render/resource_manager.h"

namespace zep::fxtest {

namespace {

// Keeps the text of a message box for the tests and drops the other argument.
void RecordBox(const char*, const char* text) { Boxes().push_back(text); }

// Copies the geometry, as the effect may reuse its buffers after submitting. The pointers inside
// s.item still refer to the effect's own memory, so tests should read the copied vectors. Null
// pointers leave them empty; two triangles give six indices.
void RecordItem(const RenderItem& item, void*) {
    SubmittedItem s;
    s.item = item;
    if (item.vertices) s.vertices.assign(item.vertices, item.vertices + item.vertexCount);
    if (item.indices) s.indices.assign(item.indices, item.indices + 3 * item.triangleCount);
    Submitted().push_back(std::move(s));
}

}  // namespace

// The list is built on first use and lives as long as the process, so SetUp has to clear what an
// earlier test left.
std::vector<std::string>& Boxes() {
    static std::vector<std::string> boxes;
    return boxes;
}

std::vector<SubmittedItem>& Submitted() {
    static std::vector<SubmittedItem> items;
    return items;
}

void EffectRig::SetUp() {
    Boxes().clear();
    Submitted().clear();
    // The hooks go in before the rendering core starts, so that boxes shown during its start are
    // recorded as well.
    SetMessageBoxHook(RecordBox);
    SetSubmitObserver(RecordItem, nullptr);
    previousDir_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("zep_effects_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that ended early under the same process id and test name may have left.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);

    // An empty string means success. If the assertion fails, GoogleTest skips the test body but
    // still calls TearDown, which undoes the hooks and the folder change.
    const std::string failed = StartRenderWorld(gl_);
    ASSERT_EQ(failed, "");
}

void EffectRig::TearDown() {
    // The core stops while the hooks are still set, so a box shown during shutdown is recorded
    // too.
    StopRenderWorld();
    SetSubmitObserver(nullptr, nullptr);
    SetMessageBoxHook(nullptr);
    std::filesystem::current_path(previousDir_);
    std::filesystem::remove_all(dir_);
}

// There is no Present here: the finished picture stays in the back buffer, where Picture reads it.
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
    // An absolute place in the source tree is needed, as the working directory is the scratch
    // folder.
    const std::filesystem::path path = SourceDir() / "tests/golden/effects" / (name + ".png");
    if (picture.width == 0 || picture.pixels.size() != size_t(picture.width) * picture.height)
        return ::testing::AssertionFailure() << "no picture";
    // Back-buffer values are 0xAARRGGBB words; PNG wants bytes in R, G, B order.
    std::vector<uint8_t> rgb(size_t(picture.width) * picture.height * 3);
    // Alpha is dropped: 0xFF102030 becomes the bytes 0x10, 0x20, 0x30.
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        rgb[3 * i] = uint8_t(picture.pixels[i] >> 16);
        rgb[3 * i + 1] = uint8_t(picture.pixels[i] >> 8);
        rgb[3 * i + 2] = uint8_t(picture.pixels[i]);
    }
    // Serves both the reference and the picture of a failed comparison. A row stride of 0 tells
    // libpng that the rows are tightly packed.
    auto write = [&](const std::filesystem::path& to) {
        std::filesystem::create_directories(to.parent_path());
        png_image out = {};
        out.version = PNG_IMAGE_VERSION;
        out.width = picture.width;
        out.height = picture.height;
        out.format = PNG_FORMAT_RGB;
        return png_image_write_to_file(&out, to.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    };
    const char* update = std::getenv("ZEP_UPDATE_GOLDEN");
    // Only the exact value "1" updates. This comes before any reading, so a reference that does
    // not exist yet can be made.
    if (update && std::string(update) == "1") {
        if (!write(path)) return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess();
    }
    png_image in = {};
    in.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&in, path.c_str()))
        return ::testing::AssertionFailure() << "no reference " << path << " (make it with ZEP_UPDATE_GOLDEN=1)";
    // The format must be set between the two read calls: PNG_IMAGE_SIZE depends on it, and libpng
    // converts the file to three bytes a pixel.
    in.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> ref(PNG_IMAGE_SIZE(in));
    if (!png_image_finish_read(&in, nullptr, ref.data(), 0, nullptr))
        return ::testing::AssertionFailure() << "cannot read " << path;
    // The loop below indexes ref by the picture's pixels, so the sizes must agree first.
    if (in.width != picture.width || in.height != picture.height)
        return ::testing::AssertionFailure() << "size " << picture.width << "x" << picture.height << " vs "
                                             << in.width << "x" << in.height;
    size_t bad = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(rgb[3 * i + c]) - int(ref[3 * i + c])) > 12) {
                ++bad;
                // A pixel counts once however many channels are off. A difference of 12 still
                // passes, 13 does not.
                break;
            }
    // The 0.5 % limit in whole numbers: of the 307200 pixels of a 640x480 picture, 1536 may differ
    // and 1537 fail.
    if (bad * 200 > picture.pixels.size()) {
        // The picture drawn goes beside the others for a look.
        const std::filesystem::path actual =
            std::filesystem::temp_directory_path() / "zep_golden_actual" / (name + ".png");
        write(actual);
        return ::testing::AssertionFailure() << bad << " of " << picture.pixels.size() << " pixels differ from "
                                             << path << "; drawn: " << actual;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace zep::fxtest
