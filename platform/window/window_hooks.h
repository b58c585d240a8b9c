// The receivers the window's event pump calls: keys and activation changes.
#pragma once

namespace zep {

// Gets key presses as Windows virtual-key codes (Escape 27, Space 32, 'A' 65, ...).
// systemKey is true for keys pressed with Alt held (the system keys).
class KeyReceiver {
public:
    virtual ~KeyReceiver() = default;
    virtual void KeyDown(int key, bool systemKey) = 0;
    virtual void KeyUp(int key, bool systemKey) = 0;
};

// Gets focus changes of the window: true when it becomes active, false when it loses focus.
class ActivationReceiver {
public:
    virtual ~ActivationReceiver() = default;
    virtual void SetActive(bool active) = 0;
};

// Install or remove (nullptr) the receivers. Not owned. With none installed the
// events go nowhere.
void SetKeyHook(KeyReceiver* receiver);
void SetActivationHook(ActivationReceiver* receiver);
KeyReceiver* GetKeyHook();
ActivationReceiver* GetActivationHook();

// What the event pump does with a key or activation event: hand it to the hook if any.
void DispatchKey(int key, bool down, bool systemKey);
void DispatchActivation(bool active);

}  // namespace zep
