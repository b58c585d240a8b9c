// Waits on the music that can never end, judged from what the music can still do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demosys/endless_wait.h"
#include "demosys/script.h"

namespace zep {
namespace {

// Checks the judgement that a wait on the music can never end, at two levels. The first tests
// build a progress record by hand, for a stream or a module, and ask MusicCannotSatisfy about a
// single command. The last test parses whole scripts and lets FindEndlessWaits follow the load,
// play, stop and skip commands, with a small lookup standing in for real tunes. In both, a wait
// that may still end must produce no text.
MusicProgress Stream(float length, bool sounding, float position) {
    MusicProgress p;
    p.known = true;
    p.streamLength = length;
    p.streamSounding = sounding;
    p.streamPosition = position;
    return p;
}

// The stream fields keep their defaults, so a record describes one kind of music only.
MusicProgress Module(int orders, bool sounding) {
    MusicProgress p;
    p.known = true;
    p.moduleOrders = orders;
    p.moduleSounding = sounding;
    return p;
}

// With a 15.02 s stream, waiting for 20 can never end, even while it plays. Waiting for 12 is
// hopeless when it stopped at 4.5, but not when it stopped at 13, because that position already
// satisfies the wait.
TEST(EndlessWaitTest, SyncTimeAgainstTheStream) {
    struct Case {
        float seconds;
        MusicProgress progress;
        const char* what;  // empty: the wait may still end
    } cases[] = {
        {20.0f, Stream(15.02f, true, 3.0f), "SYNCTIME 20.00 waits past the end of the MP3 stream (15.02 s long)"},
        {15.0f, Stream(15.02f, true, 3.0f), ""},
        {15.02f, Stream(15.02f, false, 15.02f), ""},  // played to its end, exactly there: reached next frame
        {12.0f, Stream(15.02f, false, 4.5f), "SYNCTIME 12.00 waits for the MP3 stream, which is not playing (stopped at 4.50 s)"},
        {12.0f, Stream(15.02f, false, 13.0f), ""},  // stopped past it: reached
        {1.0f, Stream(-1.0f, false, -1.0f), "SYNCTIME 1.00 waits for the MP3 stream, but none is loaded"},
        {1.0f, MusicProgress{}, ""},  // nothing known: never judged
    };
    for (const Case& c : cases) {
        ScriptCommand command;
        command.SetKind(kCmdSyncTime);
        command.SetSeconds(c.seconds);
        std::string what;
        // A row with an empty text expects false, so the one field gives both the answer and the
        // message.
        EXPECT_EQ(*c.what != 0, MusicCannotSatisfy(command, c.progress, -1, -1, &what)) << c.seconds;
        EXPECT_EQ(c.what, what) << c.seconds;
    }
}

// Orders count from 0, so a module of 12 orders ends with order 11 and a wait for order 12 is
// hopeless even while it plays.
TEST(EndlessWaitTest, SyncAgainstTheModule) {
    struct Case {
        int order, row;
        MusicProgress progress;
        // The last position the module reported, with -1, -1 when it reported none. It decides
        // only once the module is silent: stopped at 11, 40, a wait for row 40 is met but one for
        // row 63 is not.
        int atOrder, atRow;
        const char* what;
    } cases[] = {
        {12, 0, Module(12, true), 3, 5, "SYNC 12 0 waits for order 12, but the module has 12 orders"},
        {11, 63, Module(12, true), 3, 5, ""},
        {11, 63, Module(12, false), 11, 40, "SYNC 11 63 waits for the module, which stopped at order 11 row 40"},
        {11, 40, Module(12, false), 11, 40, ""},  // the last row it played is the one waited for
        {2, 0, Module(12, false), -1, -1, "SYNC 2 0 waits for the module, which is not playing"},
        {2, 0, Module(-1, false), -1, -1, "SYNC 2 0 waits for the module, but none is loaded"},
        {2, 0, MusicProgress{}, -1, -1, ""},
    };
    for (const Case& c : cases) {
        ScriptCommand command;
        command.SetKind(kCmdSync);
        command.SetOrder(c.order);
        command.SetRow(c.row);
        std::string what;
        EXPECT_EQ(*c.what != 0, MusicCannotSatisfy(command, c.progress, c.atOrder, c.atRow, &what)) << c.order;
        EXPECT_EQ(c.what, what) << c.order;
    }
}

TEST(EndlessWaitTest, OtherCommandsAreNotJudged) {
    ScriptCommand wait;
    wait.SetKind(kCmdWait);
    wait.SetSeconds(5.0f);
    // A null text pointer is passed here, so a caller that wants only the answer needs no string.
    EXPECT_FALSE(MusicCannotSatisfy(wait, Stream(-1.0f, false, -1.0f), -1, -1, nullptr));
}

// The script walk of --check: tune "SONG" is a 30 s stream, "MOD" a module of 8 orders.
TEST(EndlessWaitTest, ScriptWalkFindsWaitsThatCannotEnd) {
    // Answers depend on the kind asked for as well as the name. An unknown tune such as NOTHING
    // keeps the default facts, which the walk treats as nothing loaded.
    const TuneFactsLookup facts = [](const char* tune, bool stream) {
        TuneFacts f;
        if (std::string(tune) == "SONG" && stream) f.streamLength = 30.0f;
        if (std::string(tune) == "MOD" && !stream) f.moduleOrders = 8;
        return f;
    };
    struct Case {
        std::string script;
        // One entry for each hopeless wait, in script order, with lines counted from 1; an empty
        // list means every wait can end.
        std::vector<std::string> found;  // "line: what"
    } cases[] = {
        {"LOADMP3 SONG\nPLAYMP3\nSYNCTIME 10\nSYNCTIME 29.5\n", {}},
        {"LOADMP3 SONG\nPLAYMP3\nSYNCTIME 31\n", {"3: SYNCTIME 31.00 waits past the end of the MP3 stream (30.00 s long)"}},
        {"SYNCTIME 1\n", {"1: SYNCTIME 1.00 waits for the MP3 stream, but none is loaded"}},
        {"LOADMP3 SONG\nSYNCTIME 1\n", {"2: SYNCTIME 1.00 waits for the MP3 stream, which is not playing"}},
        {"LOADMP3 SONG\nPLAYMP3\nSTOPMP3\nSYNCTIME 1\n",
         {"4: SYNCTIME 1.00 waits for the MP3 stream, which is not playing"}},
        {"LOADMP3 SONG\nPLAYMP3\nSTOPMP3\nSKIPTOTIME 5\nSYNCTIME 6\n",
         {"5: SYNCTIME 6.00 waits for the MP3 stream, which is not playing"}},  // SKIPTOTIME needs music in force
        {"LOADMP3 SONG\nPLAYMP3\nSKIPTOTIME 5\nSYNCTIME 6\n", {}},
        {"LOADMP3 NOTHING\nPLAYMP3\nSYNCTIME 1\n", {"3: SYNCTIME 1.00 waits for the MP3 stream, but none is loaded"}},
        {"LOADMUSIC MOD\nPLAYMUSIC LOOP\nSYNC 7 63\nSYNC 8 0\n",
         {"4: SYNC 8 0 waits for order 8, but the module has 8 orders"}},
        {"LOADMUSIC MOD\nSYNC 1 0\n", {"2: SYNC 1 0 waits for the module, which is not playing"}},
        // A module asked to play while the stream plays is not started: the flag is shared.
        {"LOADMP3 SONG\nPLAYMP3\nLOADMUSIC MOD\nPLAYMUSIC X\nSYNC 1 0\n",
         {"5: SYNC 1 0 waits for the module, which is not playing"}},
        {"LOADMP3 SONG\nLOADMUSIC MOD\nPLAYMUSIC X\nPLAYMP3\nSYNC 1 0\nSYNCTIME 2\n", {}},
        {"LOADMUSIC MOD\nPLAYMUSIC X\nSTOPMUSIC\nSKIPTO 2 0\nSYNC 2 0\n",
         {"5: SYNC 2 0 waits for the module, which is not playing"}},
        {"LOADMUSIC MOD\nPLAYMUSIC X\nFREEMUSIC\nSYNC 0 0\n", {"4: SYNC 0 0 waits for the module, but none is loaded"}},
        {"WAIT 5\n", {}},
    };
    for (Case& c : cases) {
        CommandList list;
        // The parser gets a writable copy, which keeps the original script intact for the failure
        // messages.
        std::string text = c.script;
        ASSERT_EQ(0, ParseScript(text.data(), text.size(), list)) << c.script;
        std::vector<std::string> found;
        // The callback turns each finding into the line number and text used in the table, so a
        // wrong line fails the test just as a wrong message does.
        FindEndlessWaits(list, facts, [&](const ScriptCommand& command, const std::string& what) {
            found.push_back(std::to_string(command.Line()) + ": " + what);
        });
        EXPECT_EQ(c.found, found) << c.script;
    }
}

}  // namespace
}  // namespace zep
