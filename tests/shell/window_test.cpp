// The window layer: key codes, hooks, the event pump and the settings dialog.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/report/message_box.h"
#include "platform/window/key_codes.h"
#include "platform/window/main_window.h"
#include "platform/window/settings_dialog.h"
#include "platform/window/window_hooks.h"

namespace zep {
namespace {

// Drives the window layer through its public calls and compares what comes out with tables and
// recorded text. Key codes are checked as a plain mapping, hooks by direct dispatch, and the event
// pump by pushing SDL events at the main window and reading what a recorder saw. The settings
// dialog runs for real, steered by a callback that gets the dialog state and a frame number and
// decides when it ends. The hooks are shared by the whole process, so the tests that install them
// also take them out. Values seen inside a dialog callback reach the test through namespace
// variables.
TEST(KeyCodes, SdlKeysBecomeVirtualKeys) {
    const struct {
        int sdl, vk;
    } rows[] = {
        {SDLK_ESCAPE, 27}, {SDLK_SPACE, 32}, {SDLK_RETURN, 13}, {SDLK_a, 'A'},  {SDLK_z, 'Z'},
        {SDLK_0, '0'},     {SDLK_9, '9'},    {SDLK_F1, 112},    {SDLK_F12, 123}, {SDLK_LEFT, 37},
        {SDLK_DOWN, 40},   {SDLK_KP_0, 96},  {SDLK_KP_9, 105},  {SDLK_LSHIFT, 16}, {SDLK_RALT, 18},
        {SDLK_COMMA, 188}, {SDLK_UNKNOWN, 0}, {SDLK_F13, 0},
    };
    // Letters map to their upper-case code: SDLK_a is 97 and must give 65. Left and right
    // modifiers share one code, and 0 stands for a key with no virtual key.
    for (const auto& row : rows) EXPECT_EQ(row.vk, VirtualKeyFromSdl(row.sdl)) << row.sdl;
}

// Both interfaces write into one list, so a comparison also checks the order of key events against
// activation events.
struct Recorder : KeyReceiver, ActivationReceiver {
    std::vector<std::string> seen;
    void KeyDown(int key, bool sys) override { seen.push_back("down " + std::to_string(key) + (sys ? " sys" : "")); }
    void KeyUp(int key, bool sys) override { seen.push_back("up " + std::to_string(key) + (sys ? " sys" : "")); }
    void SetActive(bool active) override { seen.push_back(active ? "active" : "inactive"); }
};

// Seven dispatches are made but just three may be recorded: those sent while the matching hook was
// installed.
TEST(WindowHooks, EventsReachOnlyInstalledHooks) {
    Recorder r;
    DispatchKey(27, true, false);  // nobody listens: nothing happens
    DispatchActivation(false);
    SetKeyHook(&r);
    DispatchKey(27, true, false);
    DispatchKey(27, false, true);
    DispatchActivation(true);  // no activation hook yet
    SetActivationHook(&r);
    DispatchActivation(false);
    // Removal is tested by the key 32 that follows. It also matters because the hooks point at a
    // local object that dies with the test.
    SetKeyHook(nullptr);
    SetActivationHook(nullptr);
    DispatchKey(32, true, false);
    EXPECT_EQ((std::vector<std::string>{"down 27", "up 27 sys", "inactive"}), r.seen);
}

// Needs the main window to exist, because the event carries its id. SDL copies the event into its
// queue, so the local may go out of scope.
void PushKey(Uint32 type, SDL_Keycode key, Uint16 mod) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(MainWindow());
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

// Goes into the same queue as the keys, so the pump meets both kinds in the order they were
// pushed.
void PushWindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(MainWindow());
    e.window.event = what;
    SDL_PushEvent(&e);
}

TEST(MainWindow, PumpRoutesKeysFocusAndClosing) {
    ASSERT_EQ(0, CreateMainWindow()) << SDL_GetError();
    EXPECT_EQ(SDL_FALSE, SDL_IsScreenSaverEnabled());
    ShowMainWindow();
    SetWindowTitle("ZEP'01 Vurazodada");
    EXPECT_STREQ("ZEP'01 Vurazodada", SDL_GetWindowTitle(MainWindow()));
    // Draining the queue before the recorder is installed keeps a real focus event out of the
    // expected list.
    PumpEvents();  // whatever showing the window reported

    Recorder r;
    SetKeyHook(&r);
    SetActivationHook(&r);
    // Set to true first, so that the later false can come from nothing but the close event.
    SetAppRunning(true);
    PushKey(SDL_KEYDOWN, SDLK_ESCAPE, KMOD_NONE);
    PushKey(SDL_KEYUP, SDLK_ESCAPE, KMOD_NONE);
    // Alt held down makes this a system key: F4 is 112 + 3, recorded as "down 115 sys". It must
    // not end the program, which the AppRunning check below confirms.
    PushKey(SDL_KEYDOWN, SDLK_F4, KMOD_LALT);
    PushKey(SDL_KEYDOWN, SDLK_F13, KMOD_NONE);  // no virtual key: dropped
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PumpEvents();
    EXPECT_EQ((std::vector<std::string>{"down 27", "up 27", "down 115 sys", "inactive", "active"}), r.seen);
    EXPECT_TRUE(AppRunning());

    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    PumpEvents();
    EXPECT_FALSE(AppRunning());
    SetKeyHook(nullptr);
    SetActivationHook(nullptr);
    DestroyMainWindow();
    EXPECT_EQ(nullptr, MainWindow());
    // Setting a hook returns the one installed before, so null here shows that destroying the
    // window had already removed its own.
    EXPECT_EQ(nullptr, SetMessageBoxHook(nullptr));  // the on-screen boxes went with the window
    SetWindowTitle("no window: nothing happens");
}

TEST(SettingsDialog, StartDemoStoresTheChoices) {
    const struct {
        int language;
        bool windowed, sixteen, aa;
        const char* suffix;
    } rows[] = {
        {0, false, true, true, "_ENG.txt"},
        {1, true, false, false, "_ESP.txt"},
        {2, false, true, false, "_CAT.txt"},
        {7, true, true, true, "_ESP.txt"},  // not a list entry: the suffix stays
    };
    for (const auto& row : rows) {
        // A fresh object for each row: the row with language 7 must show the default "_ESP.txt",
        // not the "_CAT.txt" of the row before.
        DemoSettings s;
        ApplyDialogState({row.language, row.windowed, row.sixteen, row.aa}, s);
        EXPECT_STREQ(row.suffix, s.textSuffix);
        EXPECT_EQ(!row.windowed, s.fullscreen);
        EXPECT_EQ(row.sixteen, s.sixteenBit);
        EXPECT_EQ(row.aa, s.antialias);
    }
}

// A copy of the state at frame 0, kept because the test can't reach the dialog's own state once it
// has closed.
SettingsDialogState firstShown;
// Frames count from 0: frames 0 and 1 let the dialog run on, frame 2 starts the demo.
DialogAction StartAsShown(SettingsDialogState& state, int frame) {
    if (frame == 0) firstShown = state;
    return frame < 2 ? DialogAction::kNone : DialogAction::kStartDemo;
}
// Changes the language at frame 1 and starts at frame 3, so the choice has to survive the frames
// between.
DialogAction ChooseCatalan(SettingsDialogState& state, int frame) {
    if (frame == 1) state.language = 2;
    return frame < 3 ? DialogAction::kNone : DialogAction::kStartDemo;
}
// Exit must discard the state: had it been stored, the suffix would read "_CAT.txt".
DialogAction ExitAfterChanges(SettingsDialogState& state, int frame) {
    state.language = 2;
    state.windowed = true;
    return frame < 2 ? DialogAction::kNone : DialogAction::kExit;
}

TEST(SettingsDialog, RunsAsAWindowOfItsOwn) {
    DemoSettings s;
    ASSERT_TRUE(RunSettingsDialog(s, StartAsShown)) << SDL_GetError();
    // Defaults with no change: English, full screen, 16 bits, antialiasing.
    EXPECT_EQ(0, firstShown.language);
    // A new DemoSettings holds "_ESP.txt", so this value proves that starting stored the dialog's
    // own defaults.
    EXPECT_STREQ("_ENG.txt", s.textSuffix);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_TRUE(s.sixteenBit);
    EXPECT_TRUE(s.antialias);

    DemoSettings catalan;
    ASSERT_TRUE(RunSettingsDialog(catalan, ChooseCatalan));
    EXPECT_STREQ("_CAT.txt", catalan.textSuffix);

    DemoSettings untouched;
    EXPECT_FALSE(RunSettingsDialog(untouched, ExitAfterChanges));
    EXPECT_STREQ("_ESP.txt", untouched.textSuffix);
    EXPECT_FALSE(untouched.fullscreen);
    EXPECT_EQ(nullptr, MainWindow());  // no main window was made
}

// The dialog's window, found by its caption among the open windows.
SDL_Window* DialogWindow() {
    // Callbacks aren't given the window, so the ids are probed. SDL returns null for an id without
    // a window.
    for (Uint32 id = 1; id < 256; ++id) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (w && std::string(SDL_GetWindowTitle(w)) == "ZEP Vurazodada Demo") return w;
    }
    return nullptr;
}

// A pixel position in the dialog window and the exact colour expected there, with no tolerance.
struct Sample {
    int x, y;
    Uint8 r, g, b;
} const kPictureSamples[] = {
    {16, 18, 16, 16, 40},     // the picture's dark ground
    {62, 46, 255, 255, 255},  // the top bar of its "Z"
    {62, 64, 255, 255, 255},  // the middle of the "Z"
    {200, 100, 0, 0, 0},      // the dialog's black ground below the controls
};
// Mismatches wait here until the dialog has closed; the test then turns each into a failure.
std::vector<std::string> sampleErrors;
DialogAction CheckDrawnPixels(SettingsDialogState&, int frame) {
    if (frame < 2) return DialogAction::kNone;
    // The software renderer draws into the window's own surface, which keeps the last
    // presented frame.
    SDL_Window* w = DialogWindow();
    SDL_Surface* surface = w ? SDL_GetWindowSurface(w) : nullptr;
    // The pixel reads below assume four bytes per pixel. Any other surface is reported, and the
    // dialog is still told to finish.
    if (!surface || surface->format->BytesPerPixel != 4) {
        sampleErrors.push_back("no 32-bit window surface");
        return DialogAction::kStartDemo;
    }
    SDL_LockSurface(surface);
    for (const Sample& s : kPictureSamples) {
        // Rows are pitch bytes apart, which may be more than width * 4. Sample (62, 46) starts at
        // byte 46 * pitch + 248.
        const auto* row = static_cast<const Uint8*>(surface->pixels) + s.y * surface->pitch;
        Uint32 pixel;
        // Copying avoids an unaligned or wrongly typed read; SDL_GetRGB then resolves the channel
        // order from the surface's format.
        std::memcpy(&pixel, row + s.x * 4, sizeof pixel);
        Uint8 r, g, b;
        SDL_GetRGB(pixel, surface->format, &r, &g, &b);
        if (r != s.r || g != s.g || b != s.b) {
            sampleErrors.push_back(std::to_string(s.x) + "," + std::to_string(s.y) + " is " + std::to_string(r) +
                                   "," + std::to_string(g) + "," + std::to_string(b));
        }
    }
    SDL_UnlockSurface(surface);
    return DialogAction::kStartDemo;
}

TEST(SettingsDialog, DrawsWithTheSoftwareRenderer) {
    // What a display without acceleration gets: the same dialog, the picture in place.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    DemoSettings s;
    const bool started = RunSettingsDialog(s, CheckDrawnPixels);
    // Reset before the assertion, which leaves the test on failure and would otherwise pass the
    // hint on to later tests.
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    ASSERT_TRUE(started) << SDL_GetError();
    for (const std::string& e : sampleErrors) ADD_FAILURE() << e;
    EXPECT_STREQ("_ENG.txt", s.textSuffix);
    EXPECT_TRUE(s.sixteenBit);
    EXPECT_TRUE(s.antialias);
}

}  // namespace
}  // namespace zep
