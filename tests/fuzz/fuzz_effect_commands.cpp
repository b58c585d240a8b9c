// libFuzzer target: every effect driven as the timeline drives it, over a small valid
// data tree, on a device that draws nothing. The input is lines:
//   NAME TEXT    Command(t, TEXT)                            (FXCOMMAND NAME TEXT)
//   *NAME        Load()                                      (FXLOAD NAME)
//   +NAME        to the end of the active list, Start(t)     (FXSTART NAME)
//   -NAME        out of the active list, Stop()              (FXSTOP NAME)
//   !NAME        Shut()                                      (FXSHUT NAME)
//   @ T          demo time T seconds from now on (held to 0 .. 10000, as a clock gives it)
//   =            one frame drawn at the current time
// A failing Load or Command ends the input, as it ends the show; otherwise one more frame
// is drawn at the end. Each input starts from fresh effects and managers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "demosys/effect.h"
#include "effects/image_effect.h"
#include "effects/post_filter.h"
#include "render/display.h"
#include "render/resource_manager.h"
#include "render/shader_manager.h"
#include "tests/fuzz/fresh_effects.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_world.h"

namespace {

constexpr int kMaxLines = 64;
constexpr int kMaxFrames = 4;

zep::fuzz::MemoryTree& Tree() {
    static zep::fuzz::MemoryTree tree;
    return tree;
}

void DrawFrame(float t) {
    zep::SetFrameTime(t);
    zep::WalkBeginFrame(t);
    zep::gfx::Device* device = zep::GetDevice();
    zep::PostFilter* filter = zep::ThePostFilter();
    device->Clear(0, nullptr, zep::gfx::CLEAR_TARGET | zep::gfx::CLEAR_ZBUFFER, zep::GetBackground(filter), 1.0f, 0);
    device->BeginScene();
    zep::DrawQueue();
    filter->PreRender(t);
    zep::WalkPreRender(t);
    zep::DrawLayers(t);
    zep::WalkPostRender(t);
    filter->Render(t);
    filter->PostRender(t);
    device->EndScene();
    device->Present();
    zep::WalkEndFrame(t);
}

// One line; false when it failed as the show would stop at.
bool RunLine(const std::string& line, float& t, int& frames) {
    if (line.empty()) return true;
    const char kind = line[0];
    if (kind == '@') {
        const double value = std::atof(line.c_str() + 1);
        t = std::isfinite(value) ? static_cast<float>(std::fmin(std::fmax(value, 0.0), 10000.0)) : 0.0f;
        zep::SetFrameTime(t);
        return true;
    }
    if (kind == '=') {
        if (++frames <= kMaxFrames) DrawFrame(t);
        return true;
    }
    if (kind == '*' || kind == '+' || kind == '-' || kind == '!') {
        zep::Effect* effect = zep::FindEffect(line.c_str() + 1);
        if (!effect) return true;
        switch (kind) {
            case '*':
                return effect->Load() == 0;
            case '+':
                zep::ActiveRemove(effect);
                zep::ActiveAppend(effect);
                effect->Start(t);
                break;
            case '-':
                zep::ActiveRemove(effect);
                effect->Stop();
                break;
            default:
                effect->Shut();
        }
        return true;
    }
    const size_t blank = line.find(' ');
    zep::Effect* effect = zep::FindEffect(line.substr(0, blank).c_str());
    return !effect || effect->Command(t, blank == std::string::npos ? "" : line.c_str() + blank + 1) == 0;
}

// What no command may break: an image effect's frame is one it has.
void CheckEffects(float t) {
    for (zep::Effect* e = zep::EffectListHead(); e; e = e->next) {
        if (auto* image = dynamic_cast<zep::ImageEffect*>(e)) {
            const int frame = image->FrameAt(t);
            if (frame < -1 || frame >= image->count) __builtin_trap();
            uint32_t argb;
            image->ColourAt(t, argb);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zep::fuzz::QuietReports();
    zep::fuzz::RequireEmptyDataFolder();
    zep::fuzz::AddBaseTree(Tree());
    return 0;
}

namespace {

// One input from fresh effects and managers; what reached the device, as a digest.
uint64_t RunInput(const uint8_t* data, size_t size) {
    if (zep::fuzz::StartRenderWorld(Tree()) != 0) __builtin_trap();  // the base tree is valid
    const std::string input(reinterpret_cast<const char*>(data), size);
    float t = 0.0f;
    int frames = 0, lines = 0;
    bool failed = false;
    for (size_t start = 0; start < input.size() && lines < kMaxLines; ++lines) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A command text ends at its first NUL, as the script's strings do.
        line = line.substr(0, line.find('\0'));
        if (!RunLine(line, t, frames)) {
            failed = true;
            break;
        }
        start = end + 1;
    }
    if (!failed) DrawFrame(t);
    CheckEffects(t);
    const uint64_t digest = zep::fuzz::DeviceCallDigest();
    zep::fuzz::RenewEffects();
    zep::fuzz::StopRenderWorld(Tree());
    return digest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zep::fuzz::RunInputChecked(RunInput, data, size);
    return 0;
}
