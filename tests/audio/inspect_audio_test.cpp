// zep01-inspect mp3 and module, run as the authors run them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/audio/fixture_files.h"
#include "tests/audio/fixture_song.h"

namespace zep {
namespace {

nlohmann::json Inspect(const std::string& command, const std::string& file) {
    const std::string line = std::string(ZEP_INSPECT) + " " + command + " '" + file + "'";
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return nullptr;
    std::string out;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return nlohmann::json::parse(out, nullptr, false);
}

TEST(InspectAudio, Mp3ReportsFormatAndDecodedLength) {
    const struct {
        const char* file;
        int rate, channels, bytesPerSecond, lengthBytes;
    } cases[] = {
        {"cbr44_stereo.mp3", 44100, 2, 176400, 529200},
        {"vbr48_stereo.mp3", 48000, 2, 192000, 576000},
        {"cbr22_mono.mp3", 22050, 1, 44100, 132300},
        {"id3v2_44_stereo.mp3", 44100, 2, 176400, 529200},
    };
    for (const auto& c : cases) {
        const nlohmann::json expected = {{"ok", true},          {"sampleRate", c.rate},
                                         {"channels", c.channels}, {"bitsPerSample", 16},
                                         {"bytesPerSecond", c.bytesPerSecond}, {"lengthBytes", c.lengthBytes}};
        EXPECT_EQ(Inspect("mp3", testing::FixturePath(c.file)), expected) << c.file;
    }
}

TEST(InspectAudio, ModuleListsThePositionsOfOnePass) {
    const std::string path = ::testing::TempDir() + "inspect_fixture.it";
    const std::vector<uint8_t> bytes = modwriter::WriteIt(testing::FixtureSong());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    nlohmann::json positions = nlohmann::json::array();
    for (auto [order, row] : testing::FixturePositions()) positions.push_back({order, row});
    EXPECT_EQ(Inspect("module", path), (nlohmann::json{{"ok", true}, {"positions", positions}}));
}

TEST(InspectAudio, FailuresAnswerNotOk) {
    const std::string path = ::testing::TempDir() + "inspect_fixture.xm";
    std::ofstream(path, std::ios::binary) << "Extended Module: truncated";
    const struct {
        const char* command;
        std::string file, message;
    } rows[] = {
        {"mp3", "/nonexistent.mp3", "cannot open /nonexistent.mp3"},
        {"module", "/nonexistent.xm", "cannot open /nonexistent.xm"},
        {"module", testing::FixturePath("cbr44_stereo.mp3"), "not a module the demo plays: "},
        {"mp3", path, "not an MP3 stream the demo plays: " + path},
        {"module", path, "not a module the demo plays: " + path},
    };
    for (const auto& row : rows) {
        const nlohmann::json j = Inspect(row.command, row.file);
        EXPECT_EQ(j["ok"], false) << row.file;
        EXPECT_EQ(j["message"].get<std::string>().rfind(row.message, 0), 0u) << j.dump();
    }
}

}  // namespace
}  // namespace zep
