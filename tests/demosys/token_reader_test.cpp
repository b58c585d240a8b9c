// Token reader: separators, comments, bracket blocks, rest-of-line texts, the text's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demosys/token_reader.h"

namespace zep {
namespace {

// Reads tokens with the given modes ('w' word, 'r' rest of line), then until the end in
// word mode. A missing token is recorded as "<end>".
std::vector<std::string> Tokens(std::string text, const std::string& modes = "") {
    TokenReader reader;
    // No length is passed here, so a text with a NUL inside ends at it: "A\0B" gives the single
    // token A.
    reader.Reset(text.data());
    std::vector<std::string> out;
    for (char mode : modes) {
        const char* token = reader.Next(mode == 'r');
        // Copying into a std::string keeps the token as it reads now, whatever the next call to
        // Next does to the pointer's text.
        out.push_back(token ? token : "<end>");
        // A mode that finds no token ends the list, so "X" read with "wr" gives X and <end>, and
        // the checks below are not reached.
        if (!token) return out;
    }
    while (const char* token = reader.Next(false)) out.push_back(token);
    EXPECT_EQ(reader.Next(false), nullptr) << "the end stays the end";
    EXPECT_LE(reader.Position(), reader.Length());
    return out;
}

using Rows = std::vector<std::string>;

TEST(TokenReader, SkipsSeparatorsCommentsAndBlocks) {
    struct Case {
        std::string text;
        Rows tokens;
    };
    // Comments and blocks count where a token could begin, not inside a word: A[B and A//B stay
    // whole. Blocks nest, so the block with b in it ends at the second bracket. Letters a to z
    // come back in upper case, while the byte E9 is unchanged.
    const std::vector<Case> cases = {
        {"", {}},
        {" \t\r\n  \n", {}},
        {"// only a comment\n[ a block ]\n  // last line without line feed", {}},
        {"[unclosed block FXSTART X", {}},
        {"fxstart text_00", {"FXSTART", "TEXT_00"}},
        {"[ a [ b ] c ] FXSTART X", {"FXSTART", "X"}},
        {"A[B", {"A[B"}},
        {"A//B C", {"A//B", "C"}},
        {"A // comment\nB", {"A", "B"}},
        {"A\r\nB\tC", {"A", "B", "C"}},
        {"]A", {"]A"}},
        {"/", {"/"}},
        {std::string("A\0B", 3), {"A"}},
        {"mIxEd\xE9z", {"MIXED\xE9Z"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(TokenReader, RestOfLineKeepsInnerAndTrailingBlanks) {
    struct Case {
        std::string text;
        std::string modes;
        Rows tokens;
    };
    // The rest-of-line read first skips blanks, blocks and empty lines, so it can return a later
    // line's text. Once the text has begun, // and [ belong to it. Trailing blanks stay, but the
    // line end, CR included, does not.
    const std::vector<Case> cases = {
        {"X set 1 2  \r\nY", "wr", {"X", "SET 1 2  ", "Y"}},
        {"X set\t1\nY", "wr", {"X", "SET\t1", "Y"}},
        {"X\n\n   next line  \nY", "wr", {"X", "NEXT LINE  ", "Y"}},
        {"X a//b [c]", "wr", {"X", "A//B [C]"}},
        {"X [block]\n text", "wr", {"X", "TEXT"}},
        {"X tail", "wr", {"X", "TAIL"}},
        {"X", "wr", {"X", "<end>"}},
        {"X   ", "wr", {"X", "<end>"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Tokens(c.text, c.modes), c.tokens) << c.text;
}

TEST(TokenReader, CountsLinesAndRemembersAnUnclosedBlock) {
    std::string text = "A\n\nB // c\n[ x\n y ] C\r\nD rest of\nE";
    TokenReader reader;
    reader.Reset(text.data(), text.size());
    const std::vector<std::pair<std::string, int>> expected = {{"A", 1}, {"B", 3}, {"C", 5}, {"D", 6}, {"REST OF", 6},
                                                               {"E", 7}};
    for (const auto& [token, line] : expected) {
        // REST OF is the one expected token holding a blank, so it needs the rest-of-line mode.
        const char* got = reader.Next(token == "REST OF");
        ASSERT_NE(nullptr, got) << token;
        EXPECT_EQ(token, got);
        EXPECT_EQ(line, reader.TokenLine()) << token;
    }
    EXPECT_EQ(nullptr, reader.Next(false));
    // Zero means that no block was left open.
    EXPECT_EQ(0, reader.UnclosedBracketLine());

    std::string open = "A\n[ closed ]\n[ never [ closed ]\nB";
    EXPECT_EQ(4, LineOfOffset(open.data(), open.size()));
    reader.Reset(open.data(), open.size());
    EXPECT_STREQ("A", reader.Next(false));
    EXPECT_EQ(nullptr, reader.Next(false));
    EXPECT_EQ(3, reader.UnclosedBracketLine());
}

}  // namespace
}  // namespace zep
