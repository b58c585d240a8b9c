// Tests of the text table.
#include "resources/text_table.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/report/message_box.h"
#include "resources/vfs.h"
#include "tests/resources/scratch_dir.h"

namespace zep {
namespace {

std::string gLastBox;
void CaptureBox(const char* caption, const char* text) { gLastBox = std::string(caption) + "|" + text; }

class TextTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        VfsInit();
        gLastBox.clear();
        previous_ = SetMessageBoxHook(CaptureBox);
    }
    void TearDown() override {
        FreeTextTable();
        SetMessageBoxHook(previous_);
        SetTextSuffix("_ESP.txt");
        VfsShutdown();
    }
    test::ScratchDir dir_;
    MessageBoxHook previous_ = nullptr;
};

TEST_F(TextTableTest, RecordsAndItems) {
    test::WriteFile("data/texts/text_esp.txt",
                    "<TEXT><ID>\"HOLA\"</ID><DATA>\"AB\"<BR></BR>\"C\"<COLOR>1 0.5 0 </COLOR><WAVE></WAVE>7 </DATA></TEXT>\n"
                    "<OTHER><ID>\"HOLA\"</ID></OTHER>\n"
                    "<TEXT><ID>\"HOLA\"</ID><DATA>\"second\"</DATA></TEXT>\n"
                    "<TEXT><ID>\"empty\"</ID></TEXT>\n");
    ASSERT_EQ(LoadTextTable("data/texts/text.txt"), 0);
    EXPECT_EQ(TextTable().Count(), 3);
    const TextRecord* hola = FindText("HOLA");
    ASSERT_NE(hola, nullptr);
    ASSERT_EQ(hola->content.size(), 5u);  // the number in DATA is not an item
    EXPECT_EQ(hola->content[0].itemKind, kTextString);
    EXPECT_EQ(hola->content[0].text, "AB");
    EXPECT_EQ(hola->content[1].itemKind, kTextBreak);
    EXPECT_EQ(hola->content[2].text, "C");
    EXPECT_EQ(hola->content[3].itemKind, kTextColor);
    EXPECT_EQ(hola->content[3].color, 0x00FF7F00u);
    EXPECT_EQ(hola->content[4].itemKind, kTextString);
    EXPECT_EQ(hola->content[4].text, "WAVE");
    const TextRecord* empty = FindText("empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->content.empty());
    EXPECT_EQ(FindText("EMPTY"), nullptr);  // ids are compared exactly
    EXPECT_EQ(gLastBox, "");
}

TEST_F(TextTableTest, SuffixChoosesTheLanguage) {
    test::WriteFile("data/texts/text_eng.txt", "<TEXT><ID>\"EN\"</ID></TEXT>");
    SetTextSuffix("_ENG.txt");
    ASSERT_EQ(LoadTextTable("data/texts/text.txt"), 0);
    EXPECT_NE(FindText("EN"), nullptr);
    SetTextSuffix("_CAT.txt");
    EXPECT_EQ(LoadTextTable("data/texts/text.txt"), -1);
    EXPECT_EQ(FindText("EN"), nullptr);
}

TEST_F(TextTableTest, ColoursStayWithinTheirBytes) {
    test::WriteFile("t.txt", "<TEXT><ID>\"C\"</ID><DATA><COLOR>2.0 -1.0 1e30 </COLOR><COLOR>0.25 </COLOR></DATA></TEXT>");
    ASSERT_EQ(LoadTextTableFile("t.txt"), 0);
    const TextRecord* c = FindText("C");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->content.size(), 2u);
    EXPECT_EQ(c->content[0].color, 0x00FF00FFu);
    EXPECT_EQ(c->content[1].color, 0x003F0000u);  // missing components are 0
}

TEST_F(TextTableTest, MissingIdOrBrokenFileFails) {
    test::WriteFile("noid.txt", "<TEXT><DATA>\"x\"</DATA></TEXT>");
    EXPECT_EQ(LoadTextTableFile("noid.txt"), -1);
    EXPECT_EQ(gLastBox, "ERROR|El texto tiene que tener <ID>\"nombretexto\"</ID>");
    gLastBox.clear();
    test::WriteFile("broken.txt", "<TEXT><ID>\"x\"</ID>");
    EXPECT_EQ(LoadTextTableFile("broken.txt"), -1);
    EXPECT_EQ(LoadTextTableFile("missing.txt"), -1);
    EXPECT_EQ(gLastBox, "");
}

}  // namespace
}  // namespace zep
