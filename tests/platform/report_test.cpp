// Message boxes and trace lines.
#include <gtest/gtest.h>

#include <string>

#include "platform/report/message_box.h"
#include "platform/report/show_error.h"
#include "platform/report/trace.h"

using namespace zep;

namespace {
std::string lastCaption, lastText, traced;
void Capture(const char* caption, const char* text) {
    lastCaption = caption;
    lastText = text;
}
void TraceCapture(const char* line) { traced += line; }
double FixedClock() { return 12.3456; }
}  // namespace

TEST(ShowError, FormatsIntoBoundedBufferWithErrorCaption) {
    SetMessageBoxHook(Capture);
    ShowError("File not found %s", "data/x.tga");
    EXPECT_EQ(lastCaption, "ERROR");
    EXPECT_EQ(lastText, "File not found data/x.tga");

    const std::string huge(10000, 'a');
    ShowError("%s", huge.c_str());
    EXPECT_EQ(lastText.size(), 4095u);
    SetMessageBoxHook(nullptr);
}

TEST(Trace, SilentUntilSwitchedOnThenStampsEachLine) {
    SetTraceSink(TraceCapture);
    SetTraceClock(FixedClock);
    traced.clear();
    SetTraceEnabled(false);
    Trace("FXSTART %s\n", "TEXT_00");
    EXPECT_EQ(traced, "");

    SetTraceEnabled(true);
    Trace("FXSTART %s\n", "TEXT_00");
    Trace("SYNC %i %i ", 1, 2);
    Trace("\nDUMP\n");
    EXPECT_EQ(traced, "12.346 FXSTART TEXT_00\n12.346 SYNC 1 2 \n12.346 DUMP\n");
    SetTraceEnabled(false);
    SetTraceSink(nullptr);
    SetTraceClock(nullptr);
}
