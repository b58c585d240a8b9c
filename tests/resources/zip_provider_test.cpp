// Tests of the zip provider over archives made by Info-ZIP zip (see fixtures/make_fixtures.sh).
#include "resources/zip_provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/resources/scratch_dir.h"

namespace zep {
namespace {

class ZipTest : public ::testing::Test {
protected:
    void SetUp() override { VfsInit(); }
    void TearDown() override { VfsShutdown(); }
    void UseArchive(const char* fixture) {
        std::filesystem::copy_file(test::Fixture(fixture), "data.dat");
        ASSERT_EQ(AddProvider(kProviderZip, "data.dat"), 0);
    }
    ZipProvider& Provider() { return *static_cast<ZipProvider*>(*Providers().Get(Providers().First())); }
    test::ScratchDir dir_;
};

std::string ReadAll(const char* path) {
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(path, bytes) != 0) return "<none>";
    return std::string(bytes.begin(), bytes.end());
}

std::string AguaText() {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "shader " + std::to_string(i) + " agua agua agua\n";
    return s;
}

TEST_F(ZipTest, EveryKindOfArchiveReadsTheSameContent) {
    for (const char* fixture : {"dirs.zip", "nodirs.zip", "streamed.zip"}) {
        SCOPED_TRACE(fixture);
        VfsShutdown();
        VfsInit();
        std::filesystem::remove("data.dat");
        UseArchive(fixture);
        EXPECT_EQ(ReadAll("data/script.txt"), "archive script\r\nline two\r\n");
        EXPECT_EQ(ReadAll("data/shaders/agua.txt"), AguaText());  // deflated
        EXPECT_EQ(ReadAll("DATA/SHADERS/fuego.txt"), "fuego");    // upper case in the archive
    }
}

TEST_F(ZipTest, IndexIsLowerCasedAndSortedByBytes) {
    UseArchive("dirs.zip");
    std::vector<std::string> names;
    for (const auto& e : Provider().Entries()) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"data/", "data/script.txt", "data/shaders/", "data/shaders/agua.txt",
                                               "data/shaders/fuego.txt", "data/shaders/old.txt.bak", "data/sub/",
                                               "data/sub/deep.txt"}));
    // Central directory order as zip wrote it: data/ first, agua.txt last; the records'
    // offsets grow with it.
    EXPECT_EQ(Provider().Entries()[0].entryNumber, 0u);
    EXPECT_EQ(Provider().Entries()[3].entryNumber, 7u);
    std::vector<uint32_t> offsets(8);
    for (const auto& e : Provider().Entries()) offsets.at(e.entryNumber) = e.directoryOffset;
    EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));
    EXPECT_LT(offsets[0], offsets[1]);
}

TEST_F(ZipTest, EntryFileOperations) {
    UseArchive("dirs.zip");
    EXPECT_EQ(OpenFile("data/script.txt", "w"), nullptr);
    EXPECT_EQ(OpenFile("data/script.txt", "ab"), nullptr);
    EXPECT_EQ(OpenFile("data/script.txt", "rW"), nullptr);
    VfsFile* f = OpenFile("data/script.txt", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Seek(0, 2), 0);
    EXPECT_EQ(f->Tell(), 26);
    EXPECT_EQ(f->Seek(-10, 2), 0);
    EXPECT_EQ(f->Tell(), 16);
    char buffer[16] = {};
    // 3 items of 4 bytes with 10 left: 2 whole items, position at the end.
    EXPECT_EQ(f->Read(buffer, 4, 3), 2u);
    EXPECT_EQ(f->Tell(), 26);
    EXPECT_EQ(std::string(buffer, 10), "line two\r\n");
    EXPECT_EQ(f->Seek(2, 0), 0);
    EXPECT_EQ(f->Seek(3, 1), 0);
    EXPECT_EQ(f->Tell(), 5);
    EXPECT_NE(f->Seek(-1, 0), 0);
    EXPECT_EQ(f->Write("x", 1, 1), -1);
    EXPECT_EQ(f->Printf("x"), -1);
    EXPECT_EQ(f->Flush(), 0);
    CloseFile(f);
}

TEST_F(ZipTest, DeflatedEntrySeeksByDecompressing) {
    // The same 26-byte script, deflated and streamed with a data descriptor.
    UseArchive("streamed.zip");
    VfsFile* f = OpenFile("data/script.txt", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Seek(0, 2), 0);
    EXPECT_EQ(f->Tell(), 26);  // the uncompressed size, not the 28 stored bytes
    EXPECT_EQ(f->Seek(-10, 2), 0);
    char buffer[10] = {};
    EXPECT_EQ(f->Read(buffer, 10, 1), 1u);
    EXPECT_EQ(std::string(buffer, 10), "line two\r\n");
    EXPECT_EQ(f->Seek(0, 0), 0);  // back to the start: decompression begins again
    EXPECT_EQ(f->Read(buffer, 7, 1), 1u);
    EXPECT_EQ(std::string(buffer, 7), "archive");
    CloseFile(f);
}

TEST_F(ZipTest, GetsSplitsAtCarriageReturns) {
    UseArchive("dirs.zip");
    VfsFile* f = OpenFile("data/script.txt", "rb");
    ASSERT_NE(f, nullptr);
    char line[8];
    ASSERT_NE(f->Gets(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "archive");  // size - 1 bytes, the rest stays
    ASSERT_NE(f->Gets(line, sizeof line), nullptr);
    EXPECT_STREQ(line, " script");
    ASSERT_NE(f->Gets(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "");  // the CR LF that ended the first line
    ASSERT_NE(f->Gets(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "line tw");
    ASSERT_NE(f->Gets(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "o");
    EXPECT_EQ(f->Gets(line, sizeof line), nullptr);
    CloseFile(f);
}

TEST_F(ZipTest, OpenEntriesOutliveTheirProvider) {
    UseArchive("dirs.zip");
    VfsFile* a = OpenFile("data/sub/deep.txt", "rb");
    VfsFile* b = OpenFile("data/shaders/fuego.txt", "rb");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    RemoveProvider(Providers().First());
    char text[8] = {};
    EXPECT_EQ(b->Read(text, 1, 5), 5u);
    EXPECT_STREQ(text, "fuego");
    EXPECT_EQ(a->Read(text, 4, 1), 1u);
    CloseFile(a);
    CloseFile(b);
}

TEST_F(ZipTest, ArchiveInASubdirectoryServesPathsUnderIt) {
    std::filesystem::create_directories("Pack");
    std::filesystem::copy_file(test::Fixture("dirs.zip"), "Pack/Data.DAT");
    ASSERT_EQ(AddProvider(kProviderZip, "Pack/Data.DAT"), 0);
    EXPECT_STREQ(Provider().ArchiveDir(), "pack/");
    EXPECT_EQ(ReadAll("pack/data/sub/deep.txt"), "deep");
    EXPECT_EQ(ReadAll("data/sub/deep.txt"), "<none>");
}

std::vector<std::string> List(const char* directory, const char* pattern) {
    std::vector<std::string> paths;
    if (!VfsFindFirst(directory, pattern)) return {"<no listing>"};
    char buffer[kVfsPathSize];
    while (VfsFindNext(buffer)) paths.push_back(buffer);
    VfsFindClose();
    return paths;
}

TEST_F(ZipTest, ListingTakenOverOnlyWithADirectoryEntry) {
    test::WriteFile("data/shaders/loose.txt", "");
    UseArchive("dirs.zip");
    EXPECT_EQ(List("Data\\Shaders\\", "*.txt"),
              (std::vector<std::string>{"data/shaders/agua.txt", "data/shaders/fuego.txt"}));
    // Names below the directory are matched whole, subdirectories included.
    EXPECT_EQ(List("data/", "*.txt"), (std::vector<std::string>{"data/script.txt", "data/shaders/agua.txt",
                                                               "data/shaders/fuego.txt", "data/sub/deep.txt"}));
    EXPECT_EQ(List("data/", "data/s?" "?/*"), (std::vector<std::string>{"data/sub/", "data/sub/deep.txt"}));
    // Without the trailing "/" there is no such entry: the plain directory is listed.
    EXPECT_EQ(List("data/shaders", "*.txt"), (std::vector<std::string>{"data/shaders/loose.txt"}));

    VfsShutdown();
    VfsInit();
    std::filesystem::remove("data.dat");
    UseArchive("nodirs.zip");
    EXPECT_EQ(List("data/shaders/", "*.txt"), (std::vector<std::string>{"data/shaders//loose.txt"}));
}

std::vector<uint8_t> FixtureBytes(const char* name) {
    std::ifstream in(test::Fixture(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Save(const char* path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

TEST_F(ZipTest, DeclaredSizesDoNotDecideAllocations) {
    // Both headers claim almost 4 GiB for the 26 stored bytes of data/script.txt.
    auto bytes = FixtureBytes("stored.zip");
    for (const char* signature : {"PK\x01\x02", "PK\x03\x04"}) {
        auto at = std::search(bytes.begin(), bytes.end(), signature, signature + 4);
        ASSERT_NE(at, bytes.end());
        const size_t sizeField = static_cast<size_t>(at - bytes.begin()) + (signature[2] == 1 ? 24 : 22);
        for (int i = 0; i < 4; ++i) bytes[sizeField + i] = i == 0 ? 0xF0 : 0xFF;
    }
    Save("data.dat", bytes);
    ASSERT_EQ(AddProvider(kProviderZip, "data.dat"), 0);
    VfsFile* f = OpenFile("data/script.txt", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Seek(0, 2), 0);
    EXPECT_EQ(f->Tell(), 26);  // what the entry really holds
    CloseFile(f);
    EXPECT_EQ(ReadAll("data/script.txt"), "archive script\r\nline two\r\n");
}

TEST_F(ZipTest, TruncatedArchivesFailOrServeWhatIsThere) {
    const auto whole = FixtureBytes("dirs.zip");
    for (size_t n = 0; n < whole.size(); n += 7) {
        VfsShutdown();
        VfsInit();
        Save("data.dat", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
        if (AddProvider(kProviderZip, "data.dat") != 0) continue;
        std::vector<uint8_t> ignored;
        ReadWholeFile("data/shaders/agua.txt", ignored);
        char buffer[kVfsPathSize];
        if (VfsFindFirst("data/", "*"))
            while (VfsFindNext(buffer)) {
            }
    }
    // Cut before its central directory, an archive is refused.
    VfsShutdown();
    VfsInit();
    Save("data.dat", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)));
    EXPECT_EQ(AddProvider(kProviderZip, "data.dat"), -1);
}

TEST(ArchivePattern, Table) {
    struct Case {
        const char* name;
        const char* pattern;
        bool expected;
    } cases[] = {
        {"data/shaders/agua.txt", "*.txt", true},  {"data/shaders/old.txt.bak", "*.txt", false},
        {"a.b.txt", "*.txt", false},               {"abc", "a?c", true},
        {"abc", "a?", false},                      {"abc", "*", true},
        {"", "*", true},                           {"abc", "abc", true},
        {"abc", "ABC", false},                     {"ab", "abc", false},
        {"x/y.txt", "x/*.t?t", true},              {"abc", "*c*", true},
    };
    for (const auto& c : cases) EXPECT_EQ(ArchivePatternMatch(c.name, c.pattern), c.expected) << c.name << " " << c.pattern;
}

}  // namespace
}  // namespace zep
