// Tests of the plain directory listing and its wildcard rule.
#include "platform/files/find_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zep {
namespace {

TEST(Wildcard, Table) {
    struct Case {
        const char* name;
        const char* pattern;
        bool expected;
    } cases[] = {
        {"agua.txt", "*.txt", true},   {"old.txt.bak", "*.txt", false}, {"a.b.txt", "*.txt", true},
        {"AGUA.TXT", "*.txt", true},   {"abc", "a?c", true},            {"ac", "a?c", false},
        {"abc", "*", true},            {"", "*", true},                 {"abc", "*b*", true},
        {"abc", "**c", true},          {"abc", "a*d", false},           {"xyz", "xyz", true},
    };
    for (const auto& c : cases) EXPECT_EQ(WildcardMatch(c.name, c.pattern), c.expected) << c.name << " " << c.pattern;
}

TEST(FindEntries, ListsMatchesInNameOrder) {
    char pattern[] = "/tmp/zep-files-XXXXXX";
    const std::filesystem::path dir = mkdtemp(pattern);
    for (const char* name : {"b.txt", "a.txt", "c.bak"}) std::ofstream(dir / name) << "x";
    std::filesystem::create_directory(dir / "d.txt");

    std::vector<std::string> names;
    std::vector<bool> dirs;
    FindData data;
    FindSearch* search = FindFirstEntry((dir.string() + "/*.txt").c_str(), &data);
    ASSERT_NE(search, nullptr);
    do {
        names.push_back(data.name);
        dirs.push_back(data.isDirectory);
    } while (FindNextEntry(search, &data));
    FindCloseEntry(search);
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt", "d.txt"}));
    EXPECT_EQ(dirs, (std::vector<bool>{false, false, true}));

    EXPECT_EQ(FindFirstEntry((dir.string() + "/*.png").c_str(), &data), nullptr);
    EXPECT_EQ(FindFirstEntry((dir.string() + "/missing/*").c_str(), &data), nullptr);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zep
