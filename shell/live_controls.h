// The keys of a live run's window and the pause they share with the window's focus.
#pragma once
#include <optional>
#include <vector>

#include "platform/window/window_hooks.h"

namespace zep {

struct LiveAction {
    enum Kind {
        kTogglePause,    // Space
        kSeekBy,         // Left / Right: one second; Page Up / Page Down: ten
        kSeekTo,         // Home: the start
        kReload,         // R
        kToggleOverlay,  // Tab
        kQuit,           // Escape
    };
    Kind kind;
    double seconds = 0.0;  // kSeekBy: how far (negative: back); kSeekTo: where
    bool operator==(const LiveAction& o) const { return kind == o.kind && seconds == o.seconds; }
};

// The action of a key (a Windows virtual-key code), or none: such keys go to the show.
std::optional<LiveAction> LiveActionOfKey(int key);

// The window's key and activation receiver during a live run: live keys become actions,
// other keys go to the show's keyboard. Demo time runs until the author pauses it: unlike
// a show played for an audience, a live run goes on while the window is inactive, since
// the author is working in another window to change it.
class LiveControls final : public KeyReceiver, public ActivationReceiver {
public:
    void KeyDown(int key, bool systemKey) override;
    void KeyUp(int key, bool systemKey) override;
    void SetActive(bool) override {}

    // The actions since the last call, in the order of their keys.
    std::vector<LiveAction> TakeActions();

    void TogglePause() { paused_ = !paused_; }
    bool Paused() const { return paused_; }
    // Whether demo time should run now.
    bool Runs() const { return !paused_; }

private:
    std::vector<LiveAction> actions_;
    bool paused_ = false;
};

}  // namespace zep
