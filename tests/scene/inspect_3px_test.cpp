// make3px and zep01-inspect 3px as programs: the converted fixture reads back with the
// source's numbers, and broken files answer {"ok":false}.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// Runs a command; its standard output and exit status.
int RunCommand(const std::string& command, std::string& out) {
    out.clear();
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Temp(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name)).string();
}

}  // namespace

TEST(Inspect3px, ConvertedFixtureMatchesTheSource) {
    const std::string file = Temp("fixture.3px");
    std::string out;
    ASSERT_EQ(RunCommand(std::string(MAKE3PX) + " " + ZEP_SCENE_FIXTURES "/scene_fixture.gltf " + file, out), 0) << out;
    ASSERT_EQ(RunCommand(std::string(INSPECT) + " 3px " + file, out), 0) << out;
    const nlohmann::json j = nlohmann::json::parse(out);
    ASSERT_TRUE(j["ok"].get<bool>());
    ASSERT_EQ(j["objects"].size(), 3u);
    const auto& floor = j["objects"][0];
    EXPECT_EQ(floor["name"], "FLOOR");
    EXPECT_EQ(floor["parent"], -1);
    EXPECT_EQ(floor["visible"], true);
    EXPECT_EQ(floor["bounds"], nlohmann::json::parse("[[-4,-4,0],[4,4,0]]"));
    EXPECT_EQ(floor["parts"][0]["shader"], "checker");
    EXPECT_EQ(floor["parts"][0]["vertexCount"], 4);
    EXPECT_EQ(floor["parts"][0]["triangleCount"], 2);
    EXPECT_EQ(floor["parts"][0]["firstVertex"]["position"], nlohmann::json::parse("[-4,-4,0]"));
    EXPECT_EQ(floor["parts"][0]["firstVertex"]["uv"], nlohmann::json::parse("[0,0]"));
    EXPECT_EQ(floor["parts"][0]["firstVertex"]["colour"], 0xFFFFFFFFu);
    const auto& box = j["objects"][1];
    EXPECT_EQ(box["name"], "BOX");
    EXPECT_EQ(box["restPosition"], nlohmann::json::parse("[0,0,1]"));
    EXPECT_EQ(box["restRotation"], nlohmann::json::parse("[1,0,0,0]"));
    EXPECT_NEAR(box["radius"].get<double>(), 1.7320508, 1e-4);
    EXPECT_EQ(j["objects"][2]["name"], "ROOF");
    EXPECT_EQ(j["objects"][2]["parent"], 1);
    EXPECT_EQ(j["objects"][2]["parts"][0]["triangleCount"], 4);
    // A point light has no direction.
    EXPECT_EQ(j["lights"], nlohmann::json::parse(R"([{"type":1,"position":[3,4,5],"direction":[0,0,0]}])"));
    ASSERT_EQ(j["cameras"].size(), 1u);
    EXPECT_EQ(j["cameras"][0]["name"], "eye");
    EXPECT_NEAR(j["cameras"][0]["fieldOfView"].get<double>(), 58.822, 1e-3);
    EXPECT_EQ(j["cameras"][0]["position"], nlohmann::json::parse("[0,8,4]"));
    EXPECT_EQ(j["cameras"][0]["near"], 0.5);
    EXPECT_EQ(j["cameras"][0]["far"], 100);
    EXPECT_EQ(j["cameras"][0]["track"], true);
    EXPECT_EQ(j["cameras"][0]["fovTrack"], false);
    EXPECT_EQ(j["tracks"], 2);
    EXPECT_EQ(j["floatTracks"], 0);
    std::filesystem::remove(file);
}

TEST(Inspect3px, BrokenFilesAnswerNotOk) {
    const std::string file = Temp("broken.3px");
    const struct {
        std::string bytes;
        std::string message;
    } rows[] = {
        {std::string("\x05\0\0\0", 4), "El .3px es de una version antigua"},
        {std::string("\x06\0\0\0\x01\0\0", 7), "malformed or truncated"},
    };
    for (const auto& r : rows) {
        std::ofstream(file, std::ios::binary) << r.bytes;
        std::string out;
        EXPECT_EQ(RunCommand(std::string(INSPECT) + " 3px " + file + " 2>/dev/null", out), 1);
        const nlohmann::json j = nlohmann::json::parse(out);
        EXPECT_FALSE(j["ok"].get<bool>());
        EXPECT_NE(j["message"].get<std::string>().find(r.message), std::string::npos) << out;
    }
    std::string out;
    EXPECT_EQ(RunCommand(std::string(INSPECT) + " 3px " + Temp("missing.3px"), out), 1);
    std::filesystem::remove(file);
}
