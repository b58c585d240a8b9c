// The shipped module script played headless with --script: its SYNC waits end on the
// module's own positions, before and after its SKIPTO.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "demosys/music_system.h"
#include "platform/window/settings_dialog.h"
#include "shell/app.h"
#include "shell/program.h"
#include "tests/shell/shell_fixture.h"

namespace zep {
namespace {

class ModuleShowTest : public test::ScratchTest {
protected:
    void TearDown() override {
        // The run leaves its settings and music system behind for the other tests.
        Config() = AppConfig{};
        Settings() = DemoSettings{};
        SetMusicSystem(nullptr);
        ScratchTest::TearDown();
    }
};

TEST_F(ModuleShowTest, SyncWaitsEndAtTheModulePositions) {
    constexpr int kFps = 20;
    const std::string fps = std::to_string(kFps);
    // Up to just past order 5 row 0, which comes 7.68 s after the jump to order 4.
    const char* argv[] = {"zep01",   "--headless", "--no-dialog", "--data",  ZEP_SHOW_ROOT,
                          "--script", "data/script_module.txt", "--trace", "--fps", fps.c_str(),
                          "--size",  "160x120",    "--until",     "31.5"};
    ASSERT_EQ(kExitShowEnded, RunProgram(static_cast<int>(std::size(argv)), argv));
    EXPECT_TRUE(test::Boxes().empty()) << test::Boxes().front();

    // Demo time of PLAYMUSIC and of every "Sync End", by (order, row).
    double playAt = -1.0;
    std::map<std::pair<int, int>, double> ends;
    std::istringstream lines(test::Traced());
    for (std::string line; std::getline(lines, line);) {
        double t = 0.0;
        int order = 0, row = 0;
        char word[16] = {};
        if (std::sscanf(line.c_str(), "%lf FXSYNC:%d %d Sync %15s", &t, &order, &row, word) == 4 &&
            std::string(word) == "End") {
            ends[{order, row}] = t;
        } else if (std::sscanf(line.c_str(), "%lf %15s", &t, word) == 2 && std::string(word) == "PLAYMUSIC") {
            playAt = t;
        }
    }
    ASSERT_GE(playAt, 0.0) << test::Traced();

    // The SKIPTO 4 0 runs in the frame in which SYNC 2 60 ends; from there order 4 row r
    // plays r x 0.12 s later, order 5 one order (7.68 s) after that.
    const auto skip = ends.find({2, 60});
    ASSERT_NE(ends.end(), skip);
    const struct {
        int order, row;
        bool afterSkip;
    } waits[] = {
        {1, 0, false},  {1, 48, false}, {1, 59, false}, {2, 0, false}, {2, 24, false}, {2, 32, false},
        {2, 52, false}, {4, 0, true},   {4, 32, true},  {4, 56, true}, {5, 0, true},
    };
    for (const auto& w : waits) {
        const auto end = ends.find({w.order, w.row});
        ASSERT_NE(ends.end(), end) << "SYNC " << w.order << " " << w.row;
        const double base = w.afterSkip ? skip->second : playAt;
        const double due = (w.afterSkip ? w.order - 4 : w.order) * 7.68 + w.row * 0.12;
        // A position is seen by the first frame after the row was played.
        EXPECT_GE(end->second - base, due - 0.02) << "SYNC " << w.order << " " << w.row;
        EXPECT_LE(end->second - base, due + 2.0 / kFps + 0.02) << "SYNC " << w.order << " " << w.row;
    }
    EXPECT_NEAR(22.56, skip->second - playAt, 2.0 / kFps + 0.02);
}

}  // namespace
}  // namespace zep
