// The scroll effects "SCROLL_00" ... "SCROLL_03": one picture sliding horizontally.
#include "effects/scroll_effect.h"

#include <cstdlib>
#include <string>

#include "effects/command_words.h"
#include "platform/report/show_error.h"
#include "render/texture_manager.h"

namespace zep {

namespace {
ScrollEffect scrolls[] = {
    ScrollEffect("SCROLL_00"), ScrollEffect("SCROLL_01"), ScrollEffect("SCROLL_02"), ScrollEffect("SCROLL_03"),
};
}  // namespace

ScrollEffect::ScrollEffect(const char* effectName) : Effect(effectName) {}

int ScrollEffect::Start(float t) {
    referenceTime = t;
    return 0;
}

int ScrollEffect::Command(float t, const char* text) {
    const CommandWords words(text);
    if (words.Is(0, "LOAD")) {
        const std::string path = StemPath("data/images/", words[1]);
        image = LoadImage(path.c_str());
        if (image < 0) {
            ShowError("Failed to load");
            return -1;
        }
        baseX = static_cast<float>(std::atof(words[2]));
        y = static_cast<float>(std::atof(words[3]));
    } else if (words.Is(0, "SNAPX")) {
        baseX = XAt(t);
        referenceTime = t;
    } else if (words.Is(0, "SPEED")) {
        speed = static_cast<float>(std::atof(words[1]));
    }
    return 0;
}

int ScrollEffect::Render(float t) {
    if (image >= 0) DrawImage(image, XAt(t), y, false, 0xFFFFFFFFu);
    return 1;
}

}  // namespace zep
