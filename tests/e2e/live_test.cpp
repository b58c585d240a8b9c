// --live, headless at real-time pace: edits of the script, a shader and a picture show up
// while the show plays on, a broken edit leaves the show running and says why, and many
// reloads leave nothing behind.
//
// Pace: the drawing process plays in real time at 60 frames a second and the live run
// writes every frame it shows into the capture folder, so the test acts on the wall
// clock: it edits a file, waits for the run to say on stderr that a new show took over
// (or could not start), then looks at the newest frame.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/player_run.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;

// An uncompressed 24-bit TGA of one colour.
void WriteTga(const fs::path& path, int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    std::ofstream out(path, std::ios::binary);
    const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<unsigned char>(w),
                                      static_cast<unsigned char>(w >> 8), static_cast<unsigned char>(h),
                                      static_cast<unsigned char>(h >> 8), 24, 0x20};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    for (int i = 0; i < w * h; ++i) out << b << g << r;
}

// The tunnel with a shader of one texture, and a picture over it.
std::string Shader(const char* texture) {
    return std::string("<SHADER>\n  <NAME>\"DEFORMA\"</NAME>\n  <PRIORITY>\"PR_OPAQUE\"</PRIORITY>\n  <PASS>\n"
                       "    <TEXTURE>\"") +
           texture +
           "\"</TEXTURE>\n    <COLOR><OP>\"PO_SELECTARG1\"</OP><ARG1>\"PA_TEXTURE\"</ARG1></COLOR>\n"
           "    <CULL>\"CULL_NONE\"</CULL>\n  </PASS>\n</SHADER>\n";
}

std::string Script(int pictureX) {
    return "FXCOMMAND FILTER BACKGROUND 0 0 0\nFXLOAD TUNEL\nFXCOMMAND IMAGE_00 LOAD 1 1 block\n"
           "FXCOMMAND IMAGE_00 POSITIONALL " +
           std::to_string(pictureX) +
           " 0\nFXCOMMAND IMAGE_00 LAYER 6\nFXSTART TUNEL\nFXSTART IMAGE_00\nLOADMP3 MUSIC\nPLAYMP3\nWAIT 300\n";
}

// The mean colour of a rectangle of a frame.
std::array<double, 3> Mean(const Picture& p, int x0, int y0, int x1, int y1) {
    std::array<double, 3> sum = {0, 0, 0};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const auto c = p.At(x, y);
            for (int i = 0; i < 3; ++i) sum[i] += c[i];
        }
    for (double& s : sum) s /= static_cast<double>((x1 - x0) * (y1 - y0));
    return sum;
}

// The channel (0 red, 1 green, 2 blue) that dominates a colour clearly, or -1.
int Dominant(const std::array<double, 3>& c) {
    for (int i = 0; i < 3; ++i)
        if (c[i] > 60 && c[i] > 2 * c[(i + 1) % 3] && c[i] > 2 * c[(i + 2) % 3]) return i;
    return -1;
}

class LiveTest : public PlayerRunTest {
protected:
    void SetUp() override {
        PlayerRunTest::SetUp();
        data_ = dir_ / "tree" / "data";
        fs::create_directories(data_ / "shaders");
        fs::create_directories(data_ / "textures");
        fs::create_directories(data_ / "images");
        fs::copy(fs::path(E2E_TREE) / "data" / "texts", data_ / "texts");
        fs::copy_file(fs::path(E2E_TREE) / "data" / "zep01.mp3", data_ / "zep01.mp3");
        WriteTga(data_ / "textures" / "green.tga", 64, 64, 20, 200, 20);
        WriteTga(data_ / "textures" / "blue.tga", 64, 64, 20, 20, 200);
        WriteTga(data_ / "images" / "block.tga", 128, 128, 220, 30, 30);
        std::ofstream(data_ / "shaders" / "live.txt") << Shader("green");
        std::ofstream(data_ / "script.txt") << Script(0);
    }

    std::vector<std::string> Argv(const std::string& until) {
        return {ZEP01_BINARY, "--live", "--data", (dir_ / "tree").string(), "--size", "160x120", "--until", until,
                "--capture", (dir_ / "frames").string() + "/"};
    }

    // The newest frame written (the one before it: the newest may be half written).
    Picture Newest() {
        size_t n = CountFrames(dir_ / "frames");
        char name[32];
        std::snprintf(name, sizeof name, "frame%05zu.png", n >= 2 ? n - 2 : 0);
        return Load(dir_ / "frames" / name);
    }

    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    // Waits until the run's stderr says `what` for the n-th time; prints how long that
    // took after the last edit (a figure, not a condition: it depends on the machine).
    bool WaitFor(Running& run, const std::string& what, size_t n) {
        const bool said = WaitUntil(120, [&] { return Count(run.Err(), what) >= n; });
        const std::chrono::duration<double> after = std::chrono::steady_clock::now() - edited_;
        if (said && n > 1) std::printf("live: \"%s\" %.2f s after the edit\n", what.c_str(), after.count());
        return said;
    }

    // Waits until the newest frame shows channel `dominant` in the rectangle.
    bool WaitForLook(int dominant, int x0, int y0, int x1, int y1) {
        return WaitUntil(60, [&] {
            const Picture p = Newest();
            return p.ok() && Dominant(Mean(p, x0, y0, x1, y1)) == dominant;
        });
    }

    // An edit: writes the file in full, as an editor saves it.
    void Edit(const fs::path& path, const std::string& text) {
        const fs::path temporary = path.string() + ".new";
        std::ofstream(temporary) << text;
        fs::rename(temporary, path);
        edited_ = std::chrono::steady_clock::now();
    }

    fs::path data_;
    std::chrono::steady_clock::time_point edited_ = std::chrono::steady_clock::now();
};

TEST_F(LiveTest, EditsShowUpAndABrokenEditKeepsTheShowRunning) {
    Running run(dir_, Argv("300"));
    ASSERT_TRUE(run.Started());
    const std::string took = "s to start)";
    ASSERT_TRUE(WaitFor(run, took, 1)) << run.Err();
    // The tunnel opens over its first second.
    ASSERT_TRUE(WaitUntil(60, [&] { return CountFrames(dir_ / "frames") > 120; }));
    // The red block at the left, over the green tunnel.
    Picture p = Newest();
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(0, Dominant(Mean(p, 2, 2, 28, 28)));
    EXPECT_EQ(1, Dominant(Mean(p, 100, 80, 150, 110)));

    // The script: the block moves to the right.
    Edit(data_ / "script.txt", Script(440));
    ASSERT_TRUE(WaitFor(run, took, 2)) << run.Err();
    EXPECT_NE(std::string::npos, run.Err().find("data/script.txt: showing from")) << run.Err();
    EXPECT_TRUE(WaitForLook(0, 116, 2, 140, 28)) << "the block moved";
    EXPECT_EQ(1, Dominant(Mean(Newest(), 2, 60, 40, 110))) << "the tunnel where it was";

    // A shader: the tunnel's texture turns blue.
    Edit(data_ / "shaders" / "live.txt", Shader("blue"));
    ASSERT_TRUE(WaitFor(run, took, 3)) << run.Err();
    EXPECT_TRUE(WaitForLook(2, 2, 60, 40, 110)) << "a blue tunnel";

    // A picture replaced: the block turns green.
    WriteTga(data_ / "images" / "block.tga.new", 128, 128, 30, 220, 30);
    fs::rename(data_ / "images" / "block.tga.new", data_ / "images" / "block.tga");
    edited_ = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor(run, took, 4)) << run.Err();
    EXPECT_TRUE(WaitForLook(1, 116, 2, 140, 28)) << "a green block";

    // A broken script: the show that runs goes on, and the run says where and why.
    Edit(data_ / "script.txt", Script(440) + "NOSUCHCOMMAND\n");
    ASSERT_TRUE(WaitFor(run, "could not start", 1)) << run.Err();
    EXPECT_NE(std::string::npos, run.Err().find("data/script.txt:11: Unexpected script command: NOSUCHCOMMAND"))
        << run.Err();
    const size_t before = CountFrames(dir_ / "frames");
    EXPECT_TRUE(WaitUntil(30, [&] { return CountFrames(dir_ / "frames") > before + 20; })) << "frames go on";
    p = Newest();
    EXPECT_EQ(1, Dominant(Mean(p, 116, 2, 140, 28))) << "the last good show";
    EXPECT_EQ(2, Dominant(Mean(p, 2, 60, 40, 110)));

    // Fixed again: the show follows.
    Edit(data_ / "script.txt", Script(0));
    ASSERT_TRUE(WaitFor(run, took, 5)) << run.Err();
    run.SignalGroup(SIGTERM);
    const Outcome end = run.Finish(60);
    EXPECT_EQ(143, end.status) << end.err;
    // Every reload reports how long the new show took to take over.
    const std::regex reload(R"(showing from [0-9.]+ s \(([0-9.]+) s to start\))");
    for (auto it = std::sregex_iterator(end.err.begin(), end.err.end(), reload); it != std::sregex_iterator(); ++it)
        std::printf("live: a show took over after %s s\n", (*it)[1].str().c_str());
}

TEST_F(LiveTest, TwentyReloadsEndCleanly) {
    Running run(dir_, Argv("300"));
    ASSERT_TRUE(run.Started());
    const std::string took = "s to start)";
    ASSERT_TRUE(WaitFor(run, took, 1)) << run.Err();
    for (int i = 1; i <= 20; ++i) {
        std::ofstream(data_ / "script.txt", std::ios::app) << "// reload " << i << "\n";
        edited_ = std::chrono::steady_clock::now();
        ASSERT_TRUE(WaitFor(run, took, static_cast<size_t>(i + 1))) << "reload " << i << "\n" << run.Err();
    }
    run.SignalGroup(SIGTERM);
    const Outcome end = run.Finish(60);
    // In sanitizer builds a leak in this process or in a drawing process it started would
    // be reported on stderr and change the status.
    EXPECT_EQ(143, end.status) << end.err;
    EXPECT_EQ(std::string::npos, end.err.find("LeakSanitizer")) << end.err;
    EXPECT_EQ(std::string::npos, end.err.find("AddressSanitizer")) << end.err;
}

}  // namespace
