// Live keys to actions; the rest of the keyboard to the show.
#include "shell/live_controls.h"

#include "demosys/effect.h"
#include "demosys/timeline.h"

namespace zep {

namespace {
// Splits the window's keys between the live run and the show with one table, LiveActionOfKey. A
// key in the table becomes an action that waits until TakeActions collects it; any other key goes
// to the keyboard state from DemoKeyHook, if there is one.
constexpr int kKeyTab = 9;
constexpr int kKeyPageUp = 33;
constexpr int kKeyPageDown = 34;
constexpr int kKeyHome = 36;
constexpr int kKeyLeft = 37;
constexpr int kKeyRight = 39;
constexpr int kKeyR = 'R';
}  // namespace

std::optional<LiveAction> LiveActionOfKey(int key) {
    switch (key) {
        case kKeySpace: return LiveAction{LiveAction::kTogglePause};
        case kKeyLeft: return LiveAction{LiveAction::kSeekBy, -1.0};
        case kKeyRight: return LiveAction{LiveAction::kSeekBy, 1.0};
        case kKeyPageUp: return LiveAction{LiveAction::kSeekBy, -10.0};
        case kKeyPageDown: return LiveAction{LiveAction::kSeekBy, 10.0};
        case kKeyHome: return LiveAction{LiveAction::kSeekTo, 0.0};
        case kKeyR: return LiveAction{LiveAction::kReload};
        case kKeyTab: return LiveAction{LiveAction::kToggleOverlay};
        case kKeyEscape: return LiveAction{LiveAction::kQuit};
        default: return std::nullopt;
    }
}

void LiveControls::KeyDown(int key, bool systemKey) {
    if (const auto action = LiveActionOfKey(key)) {
        actions_.push_back(*action);
        return;
    }
    if (KeyboardState* keys = DemoKeyHook()) keys->KeyDown(key, systemKey);
}

void LiveControls::KeyUp(int key, bool systemKey) {
    // The press became an action and never reached the show, so the release is dropped too;
    // otherwise the show would get a release without its press.
    if (LiveActionOfKey(key)) return;
    if (KeyboardState* keys = DemoKeyHook()) keys->KeyUp(key, systemKey);
}

std::vector<LiveAction> LiveControls::TakeActions() {
    std::vector<LiveAction> out;
    // The swap leaves actions_ empty, so an action is handed out once.
    out.swap(actions_);
    return out;
}

}  // namespace zep
