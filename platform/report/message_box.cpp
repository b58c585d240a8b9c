// Message boxes: always a line on stderr, and a real box through the installed hook.
#include "platform/report/message_box.h"

#include <cstdio>

namespace zep {

namespace {
MessageBoxHook messageBoxHook = nullptr;
}

void ReportMessage(const char* caption, const char* text) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
    if (messageBoxHook) messageBoxHook(caption ? caption : "", text ? text : "");
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    MessageBoxHook previous = messageBoxHook;
    messageBoxHook = hook;
    return previous;
}

}  // namespace zep
