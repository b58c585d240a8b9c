// The length of a script from its waits, as capture progress lines show it.
#include "shell/script_length.h"

#include <gtest/gtest.h>

#include <string>

#include "demosys/script.h"

namespace zep {
namespace {

TEST(ScriptLength, FromWaitsAndStreamTimes) {
    const struct {
        const char* script;
        double length;  // negative: not known
    } rows[] = {
        {"WAIT 2 WAIT 1.5", 3.5},
        {"LOADMP3 MUSIC PLAYMP3 SYNCTIME 10 WAIT 0.5", 10.5},
        {"WAIT 1 PLAYMP3 SYNCTIME 10", 11.0},           // the stream started at 1 s
        {"PLAYMP3 WAIT 12 SYNCTIME 10 WAIT 1", 13.0},   // a SYNCTIME already passed waits no more
        {"PLAYMP3 SYNCTIME 20 SKIPTOTIME 5 SYNCTIME 10", 25.0},
        {"SYNCTIME 10", -1.0},                          // no stream playing: never reached here
        {"PLAYMUSIC LOOP SYNC 4 0", -1.0},              // the module's tempo is not known
        {"DUMP", -1.0},                                 // nothing waits
        {"", -1.0},
    };
    for (const auto& row : rows) {
        std::string text = row.script;
        CommandList list;
        ASSERT_EQ(0, ParseScript(text.data(), list)) << row.script;
        EXPECT_DOUBLE_EQ(row.length, ScriptLength(list)) << row.script;
    }
}

}  // namespace
}  // namespace zep
