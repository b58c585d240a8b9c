// Storage of the key and activation hooks, and the dispatch the event pump uses.
#include "platform/window/window_hooks.h"

namespace zep {

namespace {
KeyReceiver* keyHook = nullptr;
ActivationReceiver* activationHook = nullptr;
}  // namespace

void SetKeyHook(KeyReceiver* receiver) { keyHook = receiver; }
void SetActivationHook(ActivationReceiver* receiver) { activationHook = receiver; }
KeyReceiver* GetKeyHook() { return keyHook; }
ActivationReceiver* GetActivationHook() { return activationHook; }

void DispatchKey(int key, bool down, bool systemKey) {
    if (!keyHook) return;
    if (down) {
        keyHook->KeyDown(key, systemKey);
    } else {
        keyHook->KeyUp(key, systemKey);
    }
}

void DispatchActivation(bool active) {
    if (activationHook) activationHook->SetActive(active);
}

}  // namespace zep
