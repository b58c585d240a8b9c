// SIGINT and SIGTERM end a run as Escape does: a capture keeps what it has, finished.
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/player_run.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;

class StopSignalTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = MakeScratchFolder();
        // The test show, made to go on for ten minutes after its last picture.
        fs::create_directories(dir_ / "tree");
        fs::copy(fs::path(E2E_TREE) / "data", dir_ / "tree" / "data", fs::copy_options::recursive);
        std::ofstream(dir_ / "tree" / "data" / "script.txt", std::ios::app) << "\nWAIT 600\n";
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

// The frame count of the last progress line on stderr ("...  740 frames  2.41x"), or 0.
unsigned long FramesShown(const std::string& err) {
    const size_t at = err.rfind(" frames");
    if (at == std::string::npos) return 0;
    size_t start = at;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(err[start - 1]))) --start;
    return start < at ? std::stoul(err.substr(start, at - start)) : 0;
}

// Seconds of each stream of a video, by ffprobe.
std::vector<double> StreamSeconds(const fs::path& dir, const fs::path& video) {
    const Outcome probe = RunIn(dir, {"ffprobe", "-v", "error", "-show_entries", "stream=duration", "-of", "json",
                                      video.string()});
    std::vector<double> seconds;
    if (probe.status != 0) {
        ADD_FAILURE() << "ffprobe: " << probe.err;
        return seconds;
    }
    const auto j = nlohmann::json::parse(probe.out);
    for (const auto& s : j["streams"]) seconds.push_back(std::stod(s["duration"].get<std::string>()));
    return seconds;
}

TEST_F(StopSignalTest, EachRunEndsWithTheSignalsStatus) {
    const fs::path video = dir_ / "out" / "show.mp4";
    const fs::path frames = dir_ / "frames";
    struct Row {
        std::vector<std::string> args;
        int signal;
        const char* ready;  // stderr holds this once the run is under way
        int status;
    } rows[] = {
        {{"--capture", video.string()}, SIGINT, "frames", 130},
        {{"--capture", frames.string() + "/", "--fps", "10"}, SIGTERM, "frames", 143},
        {{"--headless", "--trace"}, SIGTERM, "PLAYMP3", 143},
        {{"--bench", "--trace"}, SIGINT, "PLAYMP3", 130},
        {{"--no-dialog", "--trace"}, SIGINT, "PLAYMP3", 130},  // a played show, in a window
    };
    for (const Row& row : rows) {
        std::vector<std::string> argv = {ZEP01_BINARY, "--data", (dir_ / "tree").string()};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        Running run(dir_, argv);
        ASSERT_TRUE(run.Started());
        // Under way: a few frames drawn (and, for a capture, written).
        ASSERT_TRUE(WaitUntil(60, [&] { return run.Err().find(row.ready) != std::string::npos; })) << row.args[0];
        // A few more frames: a capture waits for its progress line to count them, so that a
        // slow machine still cuts a video of some length.
        if (row.ready == std::string("frames"))
            ASSERT_TRUE(WaitUntil(60, [&] { return FramesShown(run.Err()) >= 20; })) << run.Err();
        else
            WaitUntil(0.5, [] { return false; });
        run.SignalGroup(row.signal);
        const Outcome end = run.Finish(30);
        EXPECT_EQ(row.status, end.status) << row.args[0] << "\n" << end.err;
        EXPECT_NE(std::string::npos, end.err.find(row.signal == SIGINT ? "stopped by SIGINT" : "stopped by SIGTERM"))
            << end.err;
    }

    // The cut video is finished and playable, sound as long as pictures, and nothing
    // else is left beside it.
    const std::vector<double> seconds = StreamSeconds(dir_, video);
    ASSERT_EQ(2u, seconds.size());
    EXPECT_GT(seconds[0], 0.0);
    EXPECT_NEAR(seconds[0], seconds[1], 0.05);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_ / "out")) left.push_back(e.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"show.mp4"}, left);

    // Every frame written before the cut is a whole picture.
    const size_t count = CountFrames(frames);
    EXPECT_GT(count, 0u);
    for (size_t i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame%05zu.png", i);
        EXPECT_TRUE(Load(frames / name).ok()) << name;
    }
}

}  // namespace
