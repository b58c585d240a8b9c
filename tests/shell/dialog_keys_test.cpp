// The settings dialog's keyboard: the focus and the controls key by key, and the same
// keys sent as SDL events to the real dialog.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "platform/window/dialog_keys.h"
#include "platform/window/settings_dialog.h"

namespace zep {
namespace {

using K = DialogKey;
using C = DialogControl;

TEST(SettingsDialogKeys, EachKeyActsOnTheFocusedControl) {
    const struct {
        std::vector<K> keys;
        C focus;               // afterwards
        SettingsDialogState state;
        DialogAction action;   // of the last key
    } rows[] = {
        // The focus starts on "Start Demo"; Tab follows the dialog's order and wraps.
        {{K::kTab}, C::kExit, {}, DialogAction::kNone},
        {{K::kTab, K::kTab, K::kTab, K::kTab, K::kTab, K::kTab}, C::kStartDemo, {}, DialogAction::kNone},
        {{K::kBackTab}, C::kAntialias, {}, DialogAction::kNone},
        // Enter presses the default button, or the focused one; Escape is "Exit" anywhere.
        {{K::kEnter}, C::kStartDemo, {}, DialogAction::kStartDemo},
        {{K::kTab, K::kEnter}, C::kExit, {}, DialogAction::kExit},
        {{K::kTab, K::kTab, K::kTab, K::kEnter}, C::kWindowed, {}, DialogAction::kStartDemo},
        {{K::kTab, K::kTab, K::kEscape}, C::kLanguage, {}, DialogAction::kExit},
        // Space presses buttons and toggles check boxes.
        {{K::kSpace}, C::kStartDemo, {}, DialogAction::kStartDemo},
        {{K::kTab, K::kSpace}, C::kExit, {}, DialogAction::kExit},
        {{K::kTab, K::kTab, K::kTab, K::kSpace}, C::kWindowed, {0, true, true, true}, DialogAction::kNone},
        {{K::kBackTab, K::kSpace}, C::kAntialias, {0, false, true, false}, DialogAction::kNone},
        {{K::kBackTab, K::kSpace, K::kSpace}, C::kAntialias, {0, false, true, true}, DialogAction::kNone},
        // The arrows pick within the language list (stopping at its ends) and the radio buttons.
        {{K::kTab, K::kTab, K::kDown}, C::kLanguage, {1, false, true, true}, DialogAction::kNone},
        {{K::kTab, K::kTab, K::kDown, K::kRight, K::kDown}, C::kLanguage, {2, false, true, true}, DialogAction::kNone},
        {{K::kTab, K::kTab, K::kUp}, C::kLanguage, {0, false, true, true}, DialogAction::kNone},
        {{K::kBackTab, K::kBackTab, K::kDown}, C::kBits, {0, false, false, true}, DialogAction::kNone},
        {{K::kBackTab, K::kBackTab, K::kDown, K::kLeft}, C::kBits, {0, false, true, true}, DialogAction::kNone},
        // Arrows and Space leave the other controls alone.
        {{K::kDown, K::kBackTab, K::kBackTab, K::kSpace}, C::kBits, {}, DialogAction::kNone},
    };
    for (size_t r = 0; r < std::size(rows); ++r) {
        C focus = C::kStartDemo;
        SettingsDialogState state;
        DialogAction action = DialogAction::kNone;
        for (K key : rows[r].keys) action = PressDialogKey(key, focus, state);
        EXPECT_EQ(focus, rows[r].focus) << "row " << r;
        EXPECT_EQ(action, rows[r].action) << "row " << r;
        EXPECT_EQ(state.language, rows[r].state.language) << "row " << r;
        EXPECT_EQ(state.windowed, rows[r].state.windowed) << "row " << r;
        EXPECT_EQ(state.sixteenBit, rows[r].state.sixteenBit) << "row " << r;
        EXPECT_EQ(state.antialias, rows[r].state.antialias) << "row " << r;
    }
}

// Keys typed into the dialog's window, one a frame.
const SDL_Keycode kTyped[] = {SDLK_TAB, SDLK_TAB, SDLK_DOWN, SDLK_TAB, SDLK_SPACE, SDLK_TAB, SDLK_DOWN,
                              SDLK_TAB, SDLK_SPACE, SDLK_RETURN};
DialogAction TypeKeys(SettingsDialogState&, int frame) {
    if (frame < 1 || frame > int(std::size(kTyped))) return DialogAction::kNone;
    SDL_Window* window = SDL_GetWindowFromID(1);
    for (Uint32 id = 1; id < 256; ++id) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (w && std::string(SDL_GetWindowTitle(w)) == "ZEP Vurazodada Demo") window = w;
    }
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = window ? SDL_GetWindowID(window) : 0;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = kTyped[frame - 1];
    SDL_PushEvent(&e);
    return DialogAction::kNone;
}

TEST(SettingsDialogKeys, TheDialogRunsFromTheKeyboard) {
    DemoSettings s;
    ASSERT_TRUE(RunSettingsDialog(s, TypeKeys)) << SDL_GetError();
    // Español, windowed, 32 bits, no antialiasing, then Enter.
    EXPECT_STREQ(s.textSuffix, "_ESP.txt");
    EXPECT_FALSE(s.fullscreen);
    EXPECT_FALSE(s.sixteenBit);
    EXPECT_FALSE(s.antialias);
}

}  // namespace
}  // namespace zep
