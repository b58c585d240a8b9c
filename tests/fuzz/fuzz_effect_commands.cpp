// fuzz_effect_commands: arbitrary command texts for the image, scroll, font, text and
// tunnel effects, then the clocks and fades those commands set, at a fuzzed time.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "demosys/effect.h"
#include "effects/image_effect.h"
#include "effects/scroll_effect.h"
#include "effects/text_effect.h"
#include "platform/report/message_box.h"
#include "render/texture_manager.h"
#include "resources/vfs.h"

namespace {
void Quiet(const char*, const char*) {}

const char* const kTargets[] = {"IMAGE_00", "IMAGE_01", "SCROLL_00", "FONT00", "TEXT_00", "TUNEL"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        zep::SetMessageBoxHook(Quiet);
        zep::VfsInit();
        zep::InitImageManager();
        return true;
    }();
    (void)ready;
    if (size < 5) return 0;
    // Byte 0 picks the effect, bytes 1-4 a time; the rest is the command text.
    zep::Effect* effect = zep::FindEffect(kTargets[data[0] % (sizeof kTargets / sizeof kTargets[0])]);
    float t;
    std::memcpy(&t, data + 1, 4);
    const std::string text(reinterpret_cast<const char*>(data + 5), size - 5);
    effect->Command(t, text.c_str());
    if (auto* image = dynamic_cast<zep::ImageEffect*>(effect)) {
        uint32_t argb;
        image->ColourAt(t, argb);
        const int frame = image->FrameAt(t);
        if (frame >= image->count) __builtin_trap();
    } else if (auto* scroll = dynamic_cast<zep::ScrollEffect*>(effect)) {
        (void)scroll->XAt(t);
    } else if (auto* textEffect = dynamic_cast<zep::TextEffect*>(effect)) {
        (void)zep::ComputeTextFade(textEffect->fadingIn, textEffect->fadingOut, textEffect->fadeStart,
                                   textEffect->fadeDuration, t);
    }
    effect->layer = 0;
    return 0;
}
