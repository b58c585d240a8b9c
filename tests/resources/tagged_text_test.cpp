// Tests of the tagged text reader and tree.
#include "resources/tagged_text.h"

#include <gtest/gtest.h>

#include <string>

#include "resources/vfs.h"
#include "tests/resources/scratch_dir.h"

namespace zep {
namespace {

// A compact picture of the tree: elements as NAME(...), i:N, r:X, s:"..".
std::string Show(const TaggedNode& node) {
    std::string out;
    for (size_t i = 0; i < node.children.size(); ++i) {
        const TaggedNode& c = *node.children[i];
        if (i) out += " ";
        switch (c.kind) {
            case kTaggedElement: out += c.text + "(" + Show(c) + ")"; break;
            case kTaggedInteger: out += "i:" + std::to_string(c.intValue); break;
            case kTaggedReal: {
                char buffer[32];
                std::snprintf(buffer, sizeof buffer, "r:%g", c.realValue);
                out += buffer;
                break;
            }
            case kTaggedString: out += "s:\"" + c.text + "\""; break;
        }
    }
    return out;
}

struct ParseCase {
    const char* text;
    int result;
    const char* tree;
};

TEST(TaggedText, ParseTable) {
    const ParseCase cases[] = {
        {"<A>\"x\" 12 -3.5 </A>", 0, "A(s:\"x\" i:12 r:-3.5)"},
        {"<A>12</A>", -1, ""},                        // "<" goes with the number, A stays open
        {"<A><B></A></B>", -1, ""},                   // mismatched close
        {"</A>", -1, ""},                             // close at top level
        {"<A b=\"1\"></A b=\"1\">", 0, "A b=\"1\"()"},  // no attributes: the whole text is the name
        {"<A>\"unclosed</A>", -1, ""},
        {"\"unclosed", 0, ""},
        {"<A>TEXT 1, 2 </A>", 0, "A(i:1 i:2)"},
        {"", 0, ""},
        {"free text > only", 0, ""},
        {"<A><></A>", -1, ""},                        // empty name stops reading, A open
        {"<A></></A>", -1, ""},
        {"<A>1.2.3 </A>", -1, ""},                    // second "." is malformed
        {"<A>4-2 -7 </A>", 0, "A(i:4 i:-7)"},         // "-" is left to atoi
        {"<A>99999999999 </A>", 0, "A(i:2147483647)"},
        {"<A><B>\"\"</B><C></C></A>", 0, "A(B(s:\"\") C())"},
        {"<A></A>7", 0, "A() i:7"},                     // a number at the very end
        {"<A><B/A>", 0, "A()"},                       // "/" inside switches to a closing tag
        {"<A/>", 0, ""},                              // malformed: reading stops, nothing open
    };
    for (const auto& c : cases) {
        TaggedDocument doc;
        EXPECT_EQ(ParseTagged(doc, c.text), c.result) << c.text;
        if (c.result == 0) {
            ASSERT_NE(doc.root, nullptr) << c.text;
            EXPECT_EQ(doc.root->kind, kTaggedRoot);
            EXPECT_EQ(Show(*doc.root), c.tree) << c.text;
        } else {
            EXPECT_EQ(doc.root, nullptr) << c.text;
        }
    }
}

TEST(TaggedText, FailuresSayWhereAndWhy) {
    const struct {
        const char* text;
        int result;
        int line;
        const char* reason;
    } rows[] = {
        {"<A>\n<B>\n  <C></C>\n", -1, 2, "<B> is not closed"},
        {"<A>\n<B>\n</A>\n", -1, 3, "</A> does not close <B> of line 2"},
        {"<A></A>\n\n</B>", -1, 3, "</B> closes nothing"},
        {"<A>\n\"text\n", -1, 2, "a string that is not closed: the rest of the text is not read"},
        // At the top level a malformed token still leaves a document, and says what was lost.
        {"<A></A>\n<>\n<B></B>", 0, 2, "a malformed tag: the rest of the text is not read"},
        {"<A>1.2.3 </A>", -1, 1, "a malformed number: the rest of the text is not read"},
        {"<A>\n</A>\n", 0, 0, ""},
    };
    for (const auto& row : rows) {
        TaggedDocument doc;
        TaggedError error;
        EXPECT_EQ(row.result, ParseTagged(doc, row.text, &error)) << row.text;
        EXPECT_EQ(row.line, error.line) << row.text;
        EXPECT_EQ(row.reason, error.reason) << row.text;
    }
    // Nodes know their lines.
    TaggedDocument doc;
    ASSERT_EQ(0, ParseTagged(doc, "<A>\n  \"s\" 1\n\n  <B>2.5 </B></A>"));
    const TaggedNode* a = doc.root->Child(0);
    EXPECT_EQ(1, a->line);
    EXPECT_EQ(2, a->Child(0)->line);
    EXPECT_EQ(2, a->Child(1)->line);
    EXPECT_EQ(4, a->Child(2)->line);
    EXPECT_EQ(4, a->Child(2)->Child(0)->line);
}

TEST(TaggedText, TokenReaderReportsEndAndMalformedOnce) {
    const char* cursor = "<X> 5";
    TaggedToken token;
    ASSERT_EQ(NextTaggedToken(&cursor, &token), 1);
    EXPECT_EQ(token.kind, kTokenOpen);
    EXPECT_EQ(std::string(token.start, token.length), "X");
    ASSERT_EQ(NextTaggedToken(&cursor, &token), 1);
    EXPECT_EQ(token.kind, kTokenInteger);
    EXPECT_EQ(token.intValue, 5);
    EXPECT_EQ(NextTaggedToken(&cursor, &token), 0);
    EXPECT_EQ(cursor, nullptr);
    const char* bad = "<X<";
    EXPECT_EQ(NextTaggedToken(&bad, &token), -1);
    EXPECT_EQ(bad, nullptr);
}

TEST(TaggedText, DeepNestingParsesAndFreesWithoutRecursion) {
    std::string text;
    const int depth = 200000;
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    TaggedDocument doc;
    EXPECT_EQ(ParseTagged(doc, text.c_str()), 0);
    FreeTagged(doc);
    text.resize(text.size() - 4);  // one left open
    EXPECT_EQ(ParseTagged(doc, text.c_str()), -1);
}

TEST(TaggedText, LookupsAreExact) {
    TaggedDocument doc;
    ASSERT_EQ(ParseTagged(doc, "<T>\"ID\" <id></id> <ID>\"first\"</ID> <ID>\"second\"</ID></T>"), 0);
    const TaggedNode* t = doc.root->Child(0);
    EXPECT_TRUE(IsElement(t, "T"));
    EXPECT_FALSE(IsElement(t, "t"));
    EXPECT_FALSE(IsElement(t->Child(0), "ID"));  // a string is not an element
    const TaggedNode* id = FindChild(t, "ID");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->Child(0)->text, "first");
    EXPECT_EQ(FindChild(t, "DATA"), nullptr);
    EXPECT_EQ(FindChild(nullptr, "ID"), nullptr);
}

TEST(TaggedText, ReadsFilesThroughTheFileSystem) {
    test::ScratchDir dir;
    VfsInit();
    test::WriteFile("data/x.txt", "<A>1 </A>");
    TaggedDocument doc;
    EXPECT_EQ(ReadTaggedFile(doc, "DATA\\X.TXT"), 0);
    EXPECT_EQ(Show(*doc.root), "A(i:1)");
    test::WriteFile("empty.txt", "");
    EXPECT_EQ(ReadTaggedFile(doc, "empty.txt"), 0);
    EXPECT_TRUE(doc.root->children.empty());
    EXPECT_EQ(ReadTaggedFile(doc, "missing.txt"), -1);
    EXPECT_EQ(doc.root, nullptr);
    VfsShutdown();
}

}  // namespace
}  // namespace zep
