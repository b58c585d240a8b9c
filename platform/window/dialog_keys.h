// The settings dialog's keyboard, as a Windows dialog has it: Tab and Shift+Tab move the
// focus between the controls, Space toggles the focused check box or presses the focused
// button, the arrows pick within the radio buttons and the language list, Enter presses
// the focused button (or else the default button, "Start Demo") and Escape is "Exit".
#pragma once
#include "platform/window/settings_dialog.h"

namespace zep {

// The controls that take the focus, in the dialog's tab order; the two radio buttons are
// one stop. The focus starts on the default button.
enum class DialogControl { kStartDemo, kExit, kLanguage, kWindowed, kBits, kAntialias };
constexpr int kDialogControlCount = 6;

enum class DialogKey { kTab, kBackTab, kSpace, kEnter, kEscape, kUp, kDown, kLeft, kRight };

// Applies one key to the focus and the controls; answers the button it pressed, if any.
DialogAction PressDialogKey(DialogKey key, DialogControl& focus, SettingsDialogState& state);

}  // namespace zep
