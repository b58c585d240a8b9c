// A small, valid data tree in memory, and the rendering core over a recording device.
#include "tests/fuzz/fuzz_world.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effects/post_filter.h"
#include "platform/gfx/discarding_backend.h"
#include "platform/gfx/recording_backend.h"
#include "render/display.h"
#include "render/resource_manager.h"
#include "render/shader_manager.h"
#include "render/shader_script.h"
#include "render/texture_manager.h"
#include "resources/text_table.h"
#include "resources/vfs.h"
#include "tests/effects/scene_file.h"

namespace zep::fuzz {

namespace {

// Builds a small archive in memory, starts the rendering core on top of it over a device that
// draws nothing, and boils what the device was asked to do down to one number. AddBaseTree fills a
// MemoryTree from the string constants and the two picture generators. StartRenderWorld serves
// that tree and brings the layers up from the bottom, and StopRenderWorld takes them down in
// exactly the reverse order. RunInputChecked may run an input twice and compare the digests; the
// switch that asks for this also picks the device, so the digests have recorded calls behind them.
const char* const kShaders = R"(<SHADER><NAME>"metabola"</NAME>
  <PASS><TEXTURE>"envmap"</TEXTURE><TEXGEN><TYPE>"TG_SPHEREREFLECTION"</TYPE></TEXGEN>
    <COLOR><OP>"PO_SELECTARG1"</OP><ARG1>"PA_TEXTURE"</ARG1></COLOR><CULL>"CULL_NONE"</CULL></PASS></SHADER>
<SHADER><NAME>"ColorBricky"</NAME>
  <PASS><COLOR><OP>"PO_SELECTARG1"</OP><ARG1>"PA_DIFFUSE"</ARG1></COLOR>
    <BLEND><SRC>"BL_ONE"</SRC><DST>"BL_ONE"</DST></BLEND><NOZWRITE></NOZWRITE><CULL>"CULL_NONE"</CULL></PASS>
  <PRIORITY>"PR_ADDITIVE"</PRIORITY></SHADER>
<SHADER><NAME>"cinta"</NAME>
  <PASS><LIGHTING><DIFFUSE>1.0 1.0 1.0 </DIFFUSE><AMBIENT>0.2 0.1 0.1 </AMBIENT></LIGHTING>
    <COLOR><OP>"PO_SELECTARG1"</OP><ARG1>"PA_DIFFUSE"</ARG1></COLOR><CULL>"CULL_NONE"</CULL></PASS></SHADER>
<SHADER><NAME>"DEFORMA"</NAME>
  <PASS><TEXTURE>"tiles"</TEXTURE><COLOR><OP>"PO_MODULATE"</OP><ARG1>"PA_TEXTURE"</ARG1><ARG2>"PA_DIFFUSE"</ARG2></COLOR>
    <CULL>"CULL_NONE"</CULL></PASS></SHADER>
<SHADER><NAME>"agua"</NAME>
  <PASS><LIGHTING><SPECULAR>1.0 1.0 1.0 </SPECULAR><POWER>60.0 </POWER></LIGHTING><TEXTURE>"tiles"</TEXTURE>
    <COLOR><OP>"PO_MODULATE"</OP><ARG1>"PA_TEXTURE"</ARG1><ARG2>"PA_DIFFUSE"</ARG2></COLOR><CULL>"CULL_NONE"</CULL></PASS></SHADER>
<SHADER><NAME>"glyph"</NAME>
  <PASS><COLOR><OP>"PO_SELECTARG1"</OP><ARG1>"PA_TFACTOR"</ARG1></COLOR><CULL>"CULL_NONE"</CULL>
    <TFACTORALPHA><WAVE><TYPE>"WF_SIN"</TYPE><BASE>0.5 </BASE><AMPLITUDE>0.5 </AMPLITUDE><FREQUENCY>1.0 </FREQUENCY></WAVE></TFACTORALPHA>
  </PASS></SHADER>
)";

const char* const kTexts = R"(<TEXT><ID>"HELLO"</ID><DATA>"AB"<BR></BR>"C"</DATA></TEXT>
<TEXT><ID>"TWO"</ID><DATA>"A B"<COLOR>1.0 0.5 0.0 </COLOR>"CBA"</DATA></TEXT>
)";

const char* const kScript = R"(FXCOMMAND FILTER BACKGROUND 0 0 0.2
FXCOMMAND FILTER BYPASS ON
FXCOMMAND FONT00 LOAD FONT
FXCOMMAND ESCENA_00 LOAD SCENE
FXCOMMAND ESCENA_00 CAMERA CAM
FXCOMMAND TEXT_00 SETFONT FONT00
FXCOMMAND TEXT_00 SETTARGET ESCENA_00 PLACA
FXCOMMAND TEXT_00 SETTEXT HELLO
FXCOMMAND IMAGE_00 LOAD 2 0.5 PIC PIC.BMP
FXLOAD ISOSURFACE
FXSTART ESCENA_00
FXSTART TEXT_00
FXSTART IMAGE_00
WAIT 0.1
FXSTART ISOSURFACE
FXCOMMAND FILTER FADEOUT 0.2 1 1 1
WAIT 0.2
)";

// An uncompressed 32-bit TGA, rows top first.
std::vector<uint8_t> Tga(uint8_t w, uint8_t h) {
    // The 18-byte header: image type 2 is uncompressed true colour, and 0x28 gives 8 alpha bits
    // plus the flag for rows from the top. Width and height are 16-bit fields whose high bytes
    // stay 0, which the uint8_t parameters guarantee is enough.
    std::vector<uint8_t> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, w, 0, h, 0, 32, 0x28};
    // Bytes go out as blue, green, red, alpha. Pixel 3 is 48, 231, 12, 255; the products wrap at
    // 256, so blue repeats every 16 pixels.
    for (int i = 0; i < w * h; ++i)
        for (uint8_t c : {uint8_t(i * 16), uint8_t(255 - i * 8), uint8_t(i * 4), uint8_t(255)}) b.push_back(c);
    return b;
}

// A 24-bit BMP, rows bottom first, each padded to four bytes.
std::vector<uint8_t> Bmp(uint8_t w, uint8_t h) {
    // Adding 3 and clearing the low two bits rounds a row up to four bytes: a width of 5 gives 15
    // bytes, stored as 16, so Bmp(5, 3) has 48 pixel bytes and is 102 bytes long.
    const uint32_t row = (3u * w + 3u) & ~3u, pixels = row * h, size = 54 + pixels;
    std::vector<uint8_t> b(54 + pixels, 0);
    // Writes into the existing buffer, low byte first whatever the host's byte order, so the
    // buffer must already have its full size.
    auto u32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    u32(2, size);
    // Pixels start after the 14-byte file header and the 40-byte info header. Fields not written
    // here, such as the compression, keep the 0 the buffer was filled with.
    u32(10, 54);
    u32(14, 40);
    u32(18, w);
    u32(22, h);
    b[26] = 1;
    b[28] = 24;
    u32(34, pixels);
    for (uint32_t i = 54; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7);
    return b;
}

void Add(MemoryTree& tree, const char* path, const std::vector<uint8_t>& bytes) {
    tree.Add(path, bytes.data(), bytes.size());
}

bool RepeatEachInput() {
    // Read once, on the first call, so the choice of device and the decision to run twice cannot
    // disagree later in the process. Only the exact value 1 turns it on.
    static const bool repeat = [] {
        const char* v = std::getenv("ZEP_FUZZ_REPEAT");
        return v && std::strcmp(v, "1") == 0;
    }();
    return repeat;
}

// The discarding device, or the recording one when each input's calls are compared.
std::unique_ptr<gfx::Device> MakeDevice() {
    return RepeatEachInput() ? gfx::MakeRecordingDevice() : gfx::CreateDiscardingDevice();
}

}  // namespace

// Adds to what the tree already holds and replaces entries of the same path, so a target can put
// its own files over these by adding them afterwards.
void AddBaseTree(MemoryTree& tree) {
    using fxtest::SceneFile;
    tree.Add("data/script.txt", kScript);
    tree.Add("data/shaders/effects.txt", kShaders);
    Add(tree, "data/textures/tiles.tga", Tga(8, 8));
    Add(tree, "data/textures/envmap.tga", Tga(4, 4));
    Add(tree, "data/images/pic.tga", Tga(16, 8));
    Add(tree, "data/images/pic.bmp", Bmp(5, 3));
    SceneFile scene;
    // The two values are the sine and cosine of 45 degrees, half the angle, which makes a unit
    // quaternion for a turn of 90 degrees.
    const float quarterZ[4] = {0.70710678f, 0, 0, 0.70710678f};
    scene.Object("PLACA", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, "glyph", {5, 0, 0});
    scene.Object("BALL", {{0, 0, 0}, {2, 0, 0}, {0, 2, 1}, {2, 2, 1}, {0, 0, 1}, {2, 2, 0}}, "metabola", {0, 0, 0},
                 quarterZ);
    scene.Camera("CAM", {0, -40, 0}, SceneFile::kIdentity, 60);
    scene.Camera("CAM2", {3, 2, -20}, quarterZ, 90);
    Add(tree, "data/scenesbin/scene.3px", scene.Bytes());
    SceneFile font;
    // The glyphs differ in width and A starts at 0.2 instead of 0, while B also has an object
    // position of its own, so they do not all measure alike.
    font.Object("A", {{0.2f, 0, 0}, {3.0f, 0, 0}, {0.2f, 4, 0}}, "glyph");
    font.Object("B", {{0, 0, 0}, {1, 0, 0}, {0, 4, 0}}, "glyph", {1, 0, 0});
    font.Object("C", {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}}, "glyph");
    Add(tree, "data/scenesbin/font.3px", font.Bytes());

    // Stand-ins under the names the show's own scripts use, so that those scripts make
    // good inputs: every scene, camera, text carrier, picture and text they name.
    SceneFile show;
    for (const char* carrier : {"*TXTCITY", "*TXTRING", "*TXTHALL"})
        show.Object(carrier, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, "glyph", {2, 1, 0});
    show.Object("TOWER", {{0, 0, 0}, {1, 0, 0}, {0, 3, 1}}, "metabola");
    for (const char* camera : {"CAMFLY", "CAMFRONT", "CAMRING", "CAMSTREET", "CAMTEXT", "CAMTOP", "CAMUP", "CAMWALK"})
        show.Camera(camera, {1, -30, 2}, SceneFile::kIdentity, 60);
    for (const char* name : {"city", "rings", "hall"}) Add(tree, (std::string("data/scenesbin/") + name + ".3px").c_str(), show.Bytes());
    for (const char* name : {"logo", "invite", "compo0", "compo1", "compo2", "compo3", "spin0", "spin1", "spin2", "spin3",
                             "spin4", "spin5", "spin6", "spin7", "date", "place", "theend", "greets"})
        Add(tree, (std::string("data/images/") + name + ".tga").c_str(), Tga(4, 2));
    Add(tree, "data/images/equal.bmp", Bmp(3, 2));
    // The base texts come first, so HELLO and TWO stay available beside the added ids. All three
    // languages get this same table.
    const std::string showTexts = std::string(kTexts) +
                                  R"(<TEXT><ID>"WELCOME"</ID><DATA>"ABC"</DATA></TEXT>
<TEXT><ID>"WHEN"</ID><DATA>"CA"<BR></BR>"B"</DATA></TEXT>
<TEXT><ID>"COMPOS"</ID><DATA>"B"</DATA></TEXT>
<TEXT><ID>"BRING"</ID><DATA><COLOR>0.2 0.4 1.0 </COLOR>"AB"</DATA></TEXT>
<TEXT><ID>"BYE"</ID><DATA>"C C"</DATA></TEXT>
)";
    for (const char* language : {"eng", "esp", "cat"}) tree.Add(std::string("data/texts/text_") + language + ".txt", showTexts);
}

void UseFuzzDevice() { SetDeviceFactory(MakeDevice); }
void StopUsingFuzzDevice() { SetDeviceFactory(nullptr); }

int StartRenderWorld(MemoryTree& tree) {
    // The archive must be served before AddProvider below opens data.dat.
    if (tree.Serve("data.dat") != 0) return -1;
    VfsInit();
    // The factory has to be in place before OpenDisplay, which makes the device.
    UseFuzzDevice();
    // Every world starts at time zero, whatever the previous input left behind.
    SetFrameTime(0.0f);
    if (AddProvider(kProviderZip, "data.dat") != 0) return -1;
    if (InitDirect3D() != 0) return -1;
    if (OpenDisplay(640, 480, 32, false, false, nullptr, "fuzz", false) != 0) return -1;
    if (InitResourceManager() != 0 || StartShaderManager() != 0) return -1;
    if (ParseShaderDirectory("data/shaders/") != 0) return -1;
    if (SetUpFilterTargets(ThePostFilter(), true) != 0) return -1;
    if (InitImageManager() != 0) return -1;
    // Must precede the load, because the path given there names no language and the tree holds
    // only the suffixed files.
    SetTextSuffix("_ENG.txt");
    return LoadTextTable("data/texts/text.txt");
}

void StopRenderWorld(MemoryTree& tree) {
    FreeTextTable();
    ShutdownImageManager();
    // The targets are given back while the device that made them still exists.
    SetUpFilterTargets(ThePostFilter(), false);
    StopShaderManager();
    ShutdownResourceManager();
    CloseDevice();
    ShutdownDirect3D();
    StopUsingFuzzDevice();
    VfsShutdown();
    // Comes last because the archive's bytes belong to the tree, and the file system may read them
    // until it is shut down.
    tree.Unserve();
}

uint64_t DeviceCallDigest() {
    // Once the device is closed the answer is 0, so the digest has to be taken before
    // StopRenderWorld.
    const gfx::RecordingBackend* device = GetDevice() ? gfx::RecorderOf(GetDevice()) : nullptr;
    if (!device) return 0;
    uint64_t h = 1469598103934665603ull;  // FNV-1a over names and arguments
    // Each value enters as four bytes, low byte first, even a single character of a name. The
    // order of the calls counts as well as their content.
    auto mix = [&h](uint32_t v) {
        for (int i = 0; i < 4; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ull;
    };
    for (const gfx::RecordedCall& call : device->Calls()) {
        for (char c : call.op) mix(static_cast<unsigned char>(c));
        for (uint32_t a : call.args) mix(a);
    }
    return h;
}

void RunInputChecked(InputRun run, const uint8_t* data, size_t size) {
    const uint64_t digest = run(data, size);
    // The second run happens only in repeat mode. The trap ends the process at once, which the
    // fuzzer reports as a crash for this input.
    if (RepeatEachInput() && run(data, size) != digest) __builtin_trap();
}

}  // namespace zep::fuzz
