// The settings dialog's keyboard.
#include "platform/window/dialog_keys.h"

namespace zep {

namespace {

DialogControl Step(DialogControl c, int by) {
    const int next = (static_cast<int>(c) + by + kDialogControlCount) % kDialogControlCount;
    return static_cast<DialogControl>(next);
}

// Up and Left go back, Down and Right on, as in a list box and a radio group.
void Pick(DialogControl focus, SettingsDialogState& state, int by) {
    if (focus == DialogControl::kBits) {
        state.sixteenBit = by < 0;  // "16 Bit" comes first
    } else if (focus == DialogControl::kLanguage) {
        const int picked = state.language + by;
        if (picked >= 0 && picked < kLanguageCount) state.language = picked;
    }
}

}  // namespace

DialogAction PressDialogKey(DialogKey key, DialogControl& focus, SettingsDialogState& state) {
    switch (key) {
        case DialogKey::kTab: focus = Step(focus, 1); break;
        case DialogKey::kBackTab: focus = Step(focus, -1); break;
        case DialogKey::kEscape: return DialogAction::kExit;
        case DialogKey::kEnter: return focus == DialogControl::kExit ? DialogAction::kExit : DialogAction::kStartDemo;
        case DialogKey::kSpace:
            switch (focus) {
                case DialogControl::kStartDemo: return DialogAction::kStartDemo;
                case DialogControl::kExit: return DialogAction::kExit;
                case DialogControl::kWindowed: state.windowed = !state.windowed; break;
                case DialogControl::kAntialias: state.antialias = !state.antialias; break;
                case DialogControl::kLanguage:
                case DialogControl::kBits: break;
            }
            break;
        case DialogKey::kUp:
        case DialogKey::kLeft: Pick(focus, state, -1); break;
        case DialogKey::kDown:
        case DialogKey::kRight: Pick(focus, state, 1); break;
    }
    return DialogAction::kNone;
}

}  // namespace zep
