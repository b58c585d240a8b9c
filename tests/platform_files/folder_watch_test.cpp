// The folder watch: what changes in a tree is seen once, in order, without waiting.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/folder_watch.h"

namespace zep {
namespace {

namespace fs = std::filesystem;

class FolderWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("zep_watch_" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "data" / "images");
        std::ofstream(root_ / "data" / "script.txt") << "DUMP\n";
        std::ofstream(root_ / "data" / "images" / "a.tga") << "old";
        previous_ = fs::current_path();
        fs::current_path(root_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(root_);
    }
    fs::path root_, previous_;
};

TEST_F(FolderWatchTest, SeesWritesRenamesRemovalsAndNewFoldersOnceEach) {
    FolderWatch watch;
    ASSERT_EQ(0, watch.Start("data"));
    EXPECT_TRUE(watch.Changes().empty()) << "nothing has changed yet";

    std::ofstream("data/script.txt") << "DUMP\nDUMP\n";
    std::ofstream("data/script.txt", std::ios::app) << "DUMP\n";  // written twice: seen once
    EXPECT_EQ(std::vector<std::string>{"data/script.txt"}, watch.Changes());
    EXPECT_TRUE(watch.Changes().empty());

    // An editor's save: a new file renamed over the old one.
    std::ofstream("data/images/.a.tga.swp") << "new";
    fs::rename("data/images/.a.tga.swp", "data/images/a.tga");
    const std::vector<std::string> saved = watch.Changes();
    EXPECT_NE(saved.end(), std::find(saved.begin(), saved.end(), "data/images/a.tga"));

    fs::create_directories("data/shaders");
    std::ofstream("data/shaders/new.txt") << "<SHADER></SHADER>";
    EXPECT_EQ(std::vector<std::string>{"data/shaders/new.txt"}, watch.Changes()) << "a folder made after the start";

    fs::remove("data/images/a.tga");
    EXPECT_EQ(std::vector<std::string>{"data/images/a.tga"}, watch.Changes());
}

TEST_F(FolderWatchTest, RefusesAFolderThatIsNotThere) {
    FolderWatch watch;
    EXPECT_EQ(-1, watch.Start("no_such_folder"));
    EXPECT_FALSE(watch.Watching());
    EXPECT_TRUE(watch.Changes().empty());
}

}  // namespace
}  // namespace zep
