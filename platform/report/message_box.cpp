// Message boxes: a diagnostic, then a real box through the installed hook.
#include "platform/report/message_box.h"

#include <string>

namespace zep {

namespace {
MessageBoxHook messageBoxHook = nullptr;
}

void ReportMessage(const char* caption, const char* text, Severity severity) {
    const char* c = caption ? caption : "";
    const char* t = text ? text : "";
    if (!Report(Diagnostic{severity, "", 0, std::string(c) + ": " + t})) return;
    if (messageBoxHook) messageBoxHook(c, t);
}

void ReportFailureAfter(unsigned errorsBefore, const char* caption, const char* text) {
    ReportMessage(caption, text, ErrorsRaised() > errorsBefore ? Severity::kNote : Severity::kError);
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    MessageBoxHook previous = messageBoxHook;
    messageBoxHook = hook;
    return previous;
}

}  // namespace zep
