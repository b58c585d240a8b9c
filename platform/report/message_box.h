// The one path every message box of the system takes.
#pragma once

namespace zep {

// Shows a message box. The line "CAPTION: TEXT" always goes to stderr; once a hook is
// installed (the window does that when it exists), the hook shows a real box too.
void ReportMessage(const char* caption, const char* text);

using MessageBoxHook = void (*)(const char* caption, const char* text);
// Installs the hook that shows boxes (nullptr: stderr only). Returns the previous one.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

}  // namespace zep
