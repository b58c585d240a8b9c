// --live as a program, headless at real-time pace: its clock is the wall clock and its
// frames come at --fps, as in a window. The test edits the show's files while it runs and
// looks at the frames it keeps (--capture DIR/): the script, a shader and a picture change
// in the first frame after the reload, a broken script leaves the show running with its
// error on screen and on stderr, and twenty more reloads leave nothing behind (the
// sanitizer build reports leaks at the exit).
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "tests/e2e/player_run.h"
#include "tests/effects/scene_file.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;
using zep::fxtest::SceneFile;

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // A new file moved over the old one, as editors save: the show never reads half a file.
    std::string name = path.filename().string();
    name.insert(0, 1, '.').append(".new");
    const fs::path scratch = path.parent_path() / name;
    std::ofstream(scratch, std::ios::binary) << bytes;
    fs::rename(scratch, path);
}

std::string Script(const char* background, const std::string& extra = "") {
    return std::string("FXCOMMAND FILTER BACKGROUND ") + background + "\n" + extra +
           "FXCOMMAND ESCENA_00 LOAD ROOM\n"
           "FXCOMMAND IMAGE_00 LOAD 1 1 PIC\n"
           "FXCOMMAND IMAGE_00 POSITIONALL 560 200\n"
           "FXSTART ESCENA_00\n"
           "FXSTART IMAGE_00\n"
           "WAIT 600\n";
}

std::string Shaders(const char* texture) {
    return std::string("<SHADER>\n  <NAME>\"wall\"</NAME>\n  <PASS>\n    <TEXTURE>\"") + texture +
           "\"</TEXTURE>\n"
           "    <COLOR><OP>\"PO_SELECTARG1\"</OP><ARG1>\"PA_TEXTURE\"</ARG1></COLOR>\n  </PASS>\n</SHADER>\n";
}

void MakeShow(const fs::path& root) {
    const fs::path data = root / "data";
    Write(data / "script.txt", Script("0.8 0.4 0.2"));
    Write(data / "shaders" / "show.txt", Shaders("grey"));
    Write(data / "textures" / "grey.tga", Tga(8, 8, 0x808080));
    Write(data / "textures" / "green.tga", Tga(8, 8, 0x00C000));
    Write(data / "images" / "pic.tga", Tga(16, 16, 0xFFFFFF));
    for (const char* lang : {"eng", "esp", "cat"})
        Write(data / "texts" / ("text_" + std::string(lang) + ".txt"), "<TEXT><ID>\"HI\"</ID><DATA>\"HI\"</DATA></TEXT>\n");
    // A 2 x 2 square seen face on from 4 units: the camera looks along -y with +z up.
    SceneFile room;
    room.Object("WALL", {{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, "wall");
    room.Camera("FRONT", {0, 4, 0}, SceneFile::kIdentity, 60);
    const std::vector<uint8_t> bytes = room.Bytes();
    Write(data / "scenesbin" / "room.3px", std::string(bytes.begin(), bytes.end()));
    fs::copy_file(fs::path(E2E_TREE) / "data" / "zep01.mp3", data / "zep01.mp3");
}

// Where the test looks in a 320x240 frame: clear of the overlay's panels (the show's state
// at the top left, problems along the bottom).
struct Spot {
    int x, y;
};
constexpr Spot kBackground{300, 30};
constexpr Spot kScene{160, 120};
constexpr Spot kPicture{284, 104};
constexpr Spot kProblemPanel{12, 232};

using Rgb = std::array<int, 3>;

bool Near(const Rgb& a, const Rgb& b) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 8) return false;
    return true;
}

std::string Text(const Rgb& c) {
    char text[48];
    std::snprintf(text, sizeof text, "(%d, %d, %d)", c[0], c[1], c[2]);
    return text;
}

class LiveRunTest : public PlayerRunTest {
protected:
    // The live lines so far ("live: ..."), in order.
    std::vector<std::string> LiveLines(const Running& run) const {
        std::vector<std::string> lines;
        std::istringstream in(run.Err());
        for (std::string line; std::getline(in, line);)
            if (line.rfind("live: ", 0) == 0) lines.push_back(line);
        return lines;
    }
    // Waits for live line number n (from 0); its text, and the seconds since `from`.
    std::string WaitForLine(const Running& run, size_t n, std::chrono::steady_clock::time_point from, double* seconds) {
        std::string line;
        WaitUntil(60.0, [&] {
            const std::vector<std::string> lines = LiveLines(run);
            if (lines.size() > n) line = lines[n];
            return !line.empty();
        });
        *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        return line;
    }
    static long FrameOf(const std::string& line) {
        const size_t at = line.rfind("frame ");
        return at == std::string::npos ? -1 : std::atol(line.c_str() + at + 6);
    }
    Picture Frame(long n) const {
        char name[32];
        std::snprintf(name, sizeof name, "frame%05ld.png", n);
        Picture p;
        // The frame is written right after it is shown: it may still be on its way.
        WaitUntil(10.0, [&] {
            p = Load(dir_ / "frames" / name);
            return p.ok();
        });
        return p;
    }
};

TEST_F(LiveRunTest, EditsShowInTheFirstFrameAfterTheirReloadAndABrokenEditKeepsTheShow) {
    const fs::path show = dir_ / "show";
    MakeShow(show);
    Running run(dir_, {ZEP01_BINARY, "--live", "--headless", "--data", show.string(), "--fps", "20", "--size",
                       "320x240", "--bpp", "32", "--capture", (dir_ / "frames").string() + "/"});
    ASSERT_TRUE(run.Started());
    double seconds = 0.0;
    EXPECT_EQ("live: watching data/ for changes", WaitForLine(run, 0, std::chrono::steady_clock::now(), &seconds));
    const std::string loaded = WaitForLine(run, 1, std::chrono::steady_clock::now(), &seconds);
    ASSERT_EQ(0u, loaded.rfind("live: loaded in ", 0)) << run.Err();

    struct Edit {
        const char* what;
        fs::path file;
        std::string bytes;
        Spot spot;
        Rgb before, after;
    };
    const Rgb orange{204, 102, 51}, blue{51, 102, 204}, grey{128, 128, 128}, green{0, 192, 0}, white{255, 255, 255},
        red{255, 0, 0};
    const Edit edits[] = {
        {"script", show / "data/script.txt", Script("0.2 0.4 0.8"), kBackground, orange, blue},
        {"shader", show / "data/shaders/show.txt", Shaders("green"), kScene, grey, green},
        {"picture", show / "data/images/pic.tga", Tga(16, 16, 0xFF0000), kPicture, white, red},
    };
    size_t next = 2;
    std::vector<double> latencies;
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the show plays a while
        const auto changed = std::chrono::steady_clock::now();
        Write(e.file, e.bytes);
        const std::string line = WaitForLine(run, next++, changed, &seconds);
        latencies.push_back(seconds);
        ASSERT_NE(std::string::npos, line.find("changed: reloaded in")) << line << "\n" << run.Err();
        const long first = FrameOf(line);
        ASSERT_GT(first, 0) << line;
        const Picture now = Frame(first), before = Frame(first - 1);
        ASSERT_TRUE(now.ok() && before.ok()) << first;
        EXPECT_TRUE(Near(e.before, before.At(e.spot.x, e.spot.y))) << Text(before.At(e.spot.x, e.spot.y));
        EXPECT_TRUE(Near(e.after, now.At(e.spot.x, e.spot.y))) << Text(now.At(e.spot.x, e.spot.y));
    }

    // A broken script: the show goes on, the error is on stderr and in the problem panel.
    const auto broken = std::chrono::steady_clock::now();
    Write(show / "data/script.txt", Script("0.2 0.4 0.8", "FXSTRAT IMAGE_00\n"));
    std::string line = WaitForLine(run, next++, broken, &seconds);
    latencies.push_back(seconds);
    EXPECT_NE(std::string::npos, line.find("data/script.txt changed: the new files cannot run (1 error above); the "
                                           "last good show goes on"))
        << line;
    EXPECT_NE(std::string::npos, run.Err().find("data/script.txt:2: Unexpected script command: FXSTRAT\n")) << run.Err();
    long first = FrameOf(line);
    Picture now = Frame(first), before = Frame(first - 1);
    ASSERT_TRUE(now.ok() && before.ok());
    EXPECT_TRUE(Near(blue, now.At(kBackground.x, kBackground.y))) << "the last good show runs";
    EXPECT_TRUE(Near(red, now.At(kPicture.x, kPicture.y)));
    EXPECT_TRUE(Near(blue, before.At(kProblemPanel.x, kProblemPanel.y)));
    EXPECT_FALSE(Near(blue, now.At(kProblemPanel.x, kProblemPanel.y))) << "the problem panel";

    // Fixed: the panel goes.
    const auto fixed = std::chrono::steady_clock::now();
    Write(show / "data/script.txt", Script("0.2 0.4 0.8"));
    line = WaitForLine(run, next++, fixed, &seconds);
    ASSERT_NE(std::string::npos, line.find("reloaded in")) << line;
    now = Frame(FrameOf(line));
    EXPECT_TRUE(Near(blue, now.At(kProblemPanel.x, kProblemPanel.y)));

    // Twenty more reloads.
    for (int i = 0; i < 20; ++i) {
        const auto touched = std::chrono::steady_clock::now();
        Write(show / "data/script.txt", Script("0.2 0.4 0.8", "// reload " + std::to_string(i) + "\n"));
        line = WaitForLine(run, next++, touched, &seconds);
        ASSERT_NE(std::string::npos, line.find("reloaded in")) << i << ": " << line;
    }
    run.SignalGroup(SIGTERM);
    const Outcome end = run.Finish(60.0);
    EXPECT_EQ(143, end.status) << end.err;
    EXPECT_EQ(std::string::npos, end.err.find("Sanitizer")) << end.err;

    // From the change on the disk to the first frame of the reloaded show on stderr.
    std::string figures;
    for (double s : latencies) figures += std::to_string(s) + " ";
    RecordProperty("reload_seconds", figures);
    std::printf("from each change to its first frame: %s s\n", figures.c_str());
}

}  // namespace
