// Tests of packdata: an archive it writes is served by the zip provider as the tree was.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "resources/vfs.h"
#include "tests/resources/scratch_dir.h"
#include "tools/packdata/pack_writer.h"

namespace zep {
namespace {

TEST(Packdata, ArchiveServesTheTreeWithItsDirectories) {
    test::ScratchDir dir;
    test::WriteFile("src/data/script.txt", "script");
    test::WriteFile("src/data/shaders/agua.txt", std::string(5000, 'a'));
    test::WriteFile("src/data/shaders/Fuego.TXT", "fuego");
    std::filesystem::create_directories("src/data/empty");

    std::vector<pack::PackEntry> entries;
    std::string error;
    ASSERT_EQ(pack::CollectEntries("src/data", entries, error), 0) << error;
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"data/", "data/empty/", "data/script.txt", "data/shaders/",
                                               "data/shaders/agua.txt", "data/shaders/fuego.txt"}));
    ASSERT_EQ(pack::WriteArchive("data.dat", entries, error), 0) << error;

    VfsInit();
    ASSERT_EQ(AddProvider(kProviderZip, "data.dat"), 0);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(ReadWholeFile("data/shaders/agua.txt", bytes), 0);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string(5000, 'a'));
    ASSERT_TRUE(VfsFindFirst("data/shaders/", "*.txt"));
    char path[kVfsPathSize];
    std::vector<std::string> listed;
    while (VfsFindNext(path)) listed.push_back(path);
    EXPECT_EQ(listed, (std::vector<std::string>{"data/shaders/agua.txt", "data/shaders/fuego.txt"}));
    VfsShutdown();

    // Equal trees give equal archives.
    ASSERT_EQ(pack::WriteArchive("again.dat", entries, error), 0);
    std::ifstream a("data.dat", std::ios::binary), b("again.dat", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));
}

TEST(Packdata, RefusesNamesTheArchiveCannotServe) {
    test::ScratchDir dir;
    test::WriteFile("data/a.txt", "");
    test::WriteFile("data/A.TXT", "");
    std::vector<pack::PackEntry> entries;
    std::string error;
    EXPECT_EQ(pack::CollectEntries("data", entries, error), -1);
    EXPECT_NE(error.find("differ only in case"), std::string::npos);
    EXPECT_EQ(pack::CollectEntries("missing", entries, error), -1);
}

}  // namespace
}  // namespace zep
