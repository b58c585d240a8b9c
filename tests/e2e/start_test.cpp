// --start: a run begun at demo time T shows, frame for frame and bit for bit, what a run
// from the start shows from T on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/player_run.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;

// A show over the shipped data, paced by the MP3 and the clock: a fade under a waiting
// SYNCTIME, the noise shake with a scroll, a WAIT, the feedback blur on the metaballs,
// then a fade out.
const char* kStreamScript = R"(FXCOMMAND FILTER BACKGROUND 0 0 0
FXCOMMAND FILTER BYPASS ON
FXLOAD FILTROEFECTO
FXLOAD ISOSURFACE
FXLOAD TUNEL
FXCOMMAND SCROLL_00 LOAD GREETS 640 300
DUMP
LOADMP3 MUSIC
PLAYMP3
FXSTART TUNEL
FXCOMMAND FILTER FADEIN 1.5 0 0 0
SYNCTIME 1.0
FXCOMMAND SCROLL_00 SPEED 160
FXSTART SCROLL_00
FXCOMMAND FILTER NOISE 1 0.05
WAIT 1
FXSTOP TUNEL
FXSTART ISOSURFACE
FXSTART FILTROEFECTO
FXCOMMAND FILTROEFECTO BLUR 0.35 0 0
SYNCTIME 4.5
FXCOMMAND FILTROEFECTO BLUROFF
FXCOMMAND FILTER FADEOUT 1 1 1 1
SYNCTIME 6
)";

// A show over the module: SYNCs on rows (0.12 s each) and a SKIPTO that jumps an order;
// then effects whose vertices a run to its start leaves out.
const char* kModuleScript = R"(FXCOMMAND FILTER BACKGROUND 0 0 0
FXCOMMAND FILTER BYPASS ON
FXLOAD TUNEL
FXLOAD PIRULAS
FXLOAD ENREDADERA
FXLOAD GREETINGS
DUMP
LOADMUSIC MODULE
PLAYMUSIC ONCE
FXSTART TUNEL
SYNC 0 8
FXCOMMAND FILTER FADEOUT 1 1 1 1
SYNC 0 16
SKIPTO 2 0
SYNC 2 4
FXSTOP TUNEL
FXSTART PIRULAS
FXSTART ENREDADERA
FXSTART GREETINGS
FXCOMMAND FILTER FADEIN 1 0 0 0
SYNC 2 40
)";

class StartTest : public PlayerRunTest {
protected:
    void SetUp() override {
        PlayerRunTest::SetUp();
        // The shipped data with the test's own scripts beside it.
        tree_ = dir_ / "tree";
        fs::create_directories(tree_ / "data");
        for (const auto& e : fs::directory_iterator(fs::path(SHOW_ROOT) / "data"))
            fs::create_symlink(e.path(), tree_ / "data" / e.path().filename());
        std::ofstream(tree_ / "data" / "stream_show.txt") << kStreamScript;
        std::ofstream(tree_ / "data" / "module_show.txt") << kModuleScript;
    }
    // A headless run at 60 fps and a low resolution that still shows every difference;
    // its output files go to a folder of its own, so that runs can go side by side.
    Outcome Show(const std::string& script, std::vector<std::string> args, const std::string& run = "run") {
        args.insert(args.begin(), {ZEP01_BINARY, "--headless", "--data", tree_.string(), "--script", script, "--size",
                                   "80x60", "--fps", "60"});
        const fs::path out = dir_ / ("out_" + run);
        fs::create_directories(out);
        return RunIn(out, args);
    }

    static std::string Seconds(double t) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", t);
        return text;
    }

    // The shot of a run of script at t.
    fs::path Shot(const std::string& script, const std::string& run, double t) const {
        return dir_ / (fs::path(script).stem().string() + "_" + run + "_" + Seconds(t) + ".png");
    }

    fs::path tree_;
};

struct StartCase {
    const char* script;
    double start;
    const char* covers;
};

// Each start is checked at the start itself and at two later times.
const double kLater[] = {0.0, 0.3, 1.0};

TEST_F(StartTest, FramesFromTheStartTimeOnAreThoseOfARunFromTheBeginning) {
    const StartCase cases[] = {
        {"data/stream_show.txt", 0.5, "a fade under a SYNCTIME on the MP3 not yet reached"},
        {"data/stream_show.txt", 1.5, "the noise shake and a scroll, past a SYNCTIME"},
        {"data/stream_show.txt", 2.5, "a WAIT that ended, the feedback blur running since it"},
        {"data/stream_show.txt", 4.9, "a fade out, the blur switched off"},
        {"data/module_show.txt", 1.2, "a SYNC on the module reached, a fade running"},
        {"data/module_show.txt", 2.2, "a SKIPTO to another order, a SYNC on it pending"},
        {"data/module_show.txt", 4.5, "the creeper and the greetings running since before the drawn last second"},
    };
    // One straight run per script takes every shot the cases need; all runs go side by side.
    std::vector<std::future<Outcome>> runs;
    std::vector<std::string> what;
    for (const char* script : {"data/stream_show.txt", "data/module_show.txt"}) {
        std::vector<std::string> args;
        double until = 0.0;
        for (const StartCase& c : cases) {
            if (std::string(c.script) != script) continue;
            for (double later : kLater) {
                args.insert(args.end(),
                            {"--shot", Seconds(c.start + later) + ":" + Shot(script, "straight", c.start + later).string()});
                until = std::max(until, c.start + later + 0.05);
            }
        }
        args.insert(args.end(), {"--until", Seconds(until)});
        what.push_back(std::string(script) + " from the beginning");
        const std::string run = "straight_" + fs::path(script).stem().string();
        runs.push_back(std::async(std::launch::async, [=, this] { return Show(script, args, run); }));
    }
    for (const StartCase& c : cases) {
        const std::string name = "start" + Seconds(c.start);
        std::vector<std::string> args = {"--start", Seconds(c.start), "--until", Seconds(c.start + 1.05)};
        for (double later : kLater)
            args.insert(args.end(),
                        {"--shot", Seconds(c.start + later) + ":" + Shot(c.script, name, c.start + later).string()});
        what.push_back(std::string(c.script) + " from " + Seconds(c.start));
        const std::string run = name + "_" + fs::path(c.script).stem().string();
        runs.push_back(std::async(std::launch::async, [=, this] { return Show(c.script, args, run); }));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const Outcome run = runs[i].get();
        ASSERT_EQ(0, run.status) << what[i] << "\n" << run.err;
    }
    for (const StartCase& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " from " + Seconds(c.start) + ": " + c.covers);
        const std::string name = "start" + Seconds(c.start);
        for (double later : kLater) {
            const Picture straight = Load(Shot(c.script, "straight", c.start + later));
            const Picture started = Load(Shot(c.script, name, c.start + later));
            ASSERT_TRUE(straight.ok() && started.ok()) << "at " << Seconds(c.start + later);
            size_t differing = 0;
            for (size_t i = 0; i < straight.rgb.size(); i += 3)
                differing += straight.rgb[i] != started.rgb[i] || straight.rgb[i + 1] != started.rgb[i + 1] ||
                             straight.rgb[i + 2] != started.rgb[i + 2];
            EXPECT_EQ(0u, differing) << "pixels differ at " << Seconds(c.start + later);
        }
    }
}

TEST_F(StartTest, StartsPastTheEndOrAfterUntilDrawNothingAndEndWell) {
    // The stream show ends at 6 s.
    const Outcome late = Show("data/stream_show.txt", {"--start", "30"});
    EXPECT_EQ(0, late.status) << late.err;
    const fs::path frames = dir_ / "frames";
    const Outcome early =
        Show("data/stream_show.txt", {"--start", "3", "--until", "2", "--capture", frames.string() + "/"});
    EXPECT_EQ(0, early.status) << early.err;
    EXPECT_FALSE(fs::exists(frames) && CountFrames(frames) > 0);
}

TEST_F(StartTest, AWindowStartsThereTooAndPlaysOnInRealTime) {
    const fs::path shot = dir_ / "window.png";
    const Outcome run = RunIn(dir_, {ZEP01_BINARY, "--window", "--data", E2E_TREE, "--start", "10.5", "--until",
                                     "11.5", "--shot", "11:" + shot.string()});
    ASSERT_EQ(0, run.status) << run.err;
    const Picture p = Load(shot);
    ASSERT_TRUE(p.ok());
    // The small show's FADEOUT 2 0 0 0 from 10 s: darker than its background by 11 s.
    const auto c = p.At(300, 300);
    EXPECT_LT(c[0], 190) << c[0];
    EXPECT_GT(c[0], 20) << c[0];
}

TEST_F(StartTest, FramesOfAStartedCaptureAreNumberedAsInTheWholeShow) {
    const fs::path whole = dir_ / "whole", part = dir_ / "part";
    ASSERT_EQ(0, Show("data/stream_show.txt", {"--capture", whole.string() + "/", "--until", "2"}).status);
    ASSERT_EQ(0, Show("data/stream_show.txt", {"--capture", part.string() + "/", "--start", "1", "--until", "2"}).status);
    ASSERT_EQ(120u, CountFrames(whole));
    ASSERT_EQ(60u, CountFrames(part));
    for (int i = 60; i < 120; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame%05d.png", i);
        EXPECT_EQ(ReadAll(whole / name), ReadAll(part / name)) << name;
    }
}

}  // namespace
