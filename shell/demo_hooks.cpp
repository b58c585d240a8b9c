// Forwarders from the window's hooks to the demo system's keyboard state and timer.
#include "shell/demo_hooks.h"

#include "demosys/effect.h"
#include "demosys/timeline.h"
#include "platform/window/window_hooks.h"

namespace zep {

namespace {
// The demo system's receivers exist only while it runs, so each event asks for them.
class DemoKeyForwarder : public KeyReceiver {
public:
    void KeyDown(int key, bool systemKey) override {
        if (KeyboardState* keys = DemoKeyHook()) keys->KeyDown(key, systemKey);
    }
    void KeyUp(int key, bool systemKey) override {
        if (KeyboardState* keys = DemoKeyHook()) keys->KeyUp(key, systemKey);
    }
};

// Only changes are passed on, as the system's activation messages are: SDL also reports
// the focus the window gets when it first shows, which is no change for a running demo,
// and a second "active" would move the demo clock by the whole time since start.
class DemoActivationForwarder : public ActivationReceiver {
public:
    void SetActive(bool active) override {
        DemoTimer* timer = DemoActivationHook();
        if (!timer || active == active_) return;
        active_ = active;
        timer->SetActive(active);
    }
    void Reset() { active_ = true; }

private:
    bool active_ = true;
};

DemoKeyForwarder keyForwarder;
DemoActivationForwarder activationForwarder;
}  // namespace

void InstallDemoHooks() {
    activationForwarder.Reset();
    SetKeyHook(&keyForwarder);
    SetActivationHook(&activationForwarder);
}

void RemoveKeyHook() { SetKeyHook(nullptr); }
void RemoveActivationHook() { SetActivationHook(nullptr); }

}  // namespace zep
