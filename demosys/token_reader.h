// The script's token reader: words, rest-of-line texts, comments and bracket blocks.
#pragma once
#include <cstddef>

namespace zep {

// Cuts a writable text into tokens in place. Tokens are upper-cased; "//" comments and
// nested "[ ... ]" blocks are skipped where a token would begin. Lines are counted from 1
// at line feeds.
class TokenReader {
public:
    // Starts over at the beginning of a NUL-terminated text (an embedded NUL ends it).
    void Reset(char* text);
    // Starts over at the beginning of `length` bytes of text followed by a NUL.
    void Reset(char* text, size_t length);
    // The next token, or nullptr at the end of the text. In rest-of-line mode spaces and
    // tabs belong to the token; only a line break or the end of the text ends it.
    char* Next(bool restOfLine);

    size_t Position() const { return pos_; }
    size_t Length() const { return len_; }
    // The line on which the last token began.
    int TokenLine() const { return tokenLine_; }
    // The line the reader has reached.
    int Line() const { return line_; }
    // The line of a "[" whose block ran to the end of the text, or 0.
    int UnclosedBracketLine() const { return unclosedLine_; }

private:
    char* text_ = nullptr;
    size_t len_ = 0;
    size_t pos_ = 0;
    int depth_ = 0;
    int line_ = 1;
    int tokenLine_ = 1;
    int unclosedLine_ = 0;
};

// The line (from 1) of byte `offset` of text.
int LineOfOffset(const char* text, size_t offset);

}  // namespace zep
