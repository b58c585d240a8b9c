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
    const nlohmann::json notOk = {{"ok", false}};
    EXPECT_EQ(Inspect("mp3", "/nonexistent.mp3"), notOk);
    EXPECT_EQ(Inspect("module", "/nonexistent.xm"), notOk);
    EXPECT_EQ(Inspect("module", testing::FixturePath("cbr44_stereo.mp3")), notOk);
    const std::string path = ::testing::TempDir() + "inspect_fixture.xm";
    std::ofstream(path, std::ios::binary) << "Extended Module: truncated";
    EXPECT_EQ(Inspect("mp3", path), notOk);
    EXPECT_EQ(Inspect("module", path), notOk);
}

}  // namespace
}  // namespace zep
