// The script's token reader: words, rest-of-line texts, comments and bracket blocks.
#pragma once
#include <cstddef>

namespace zep {

// Cuts a writable, NUL-terminated text into tokens in place. Tokens are upper-cased;
// "//" comments and nested "[ ... ]" blocks are skipped where a token would begin.
class TokenReader {
public:
    // Starts over at the beginning of text; an embedded NUL ends it.
    void Reset(char* text);
    // The next token, or nullptr at the end of the text. In rest-of-line mode spaces and
    // tabs belong to the token; only a line break or the end of the text ends it.
    char* Next(bool restOfLine);

    size_t Position() const { return pos_; }
    size_t Length() const { return len_; }

private:
    char* text_ = nullptr;
    size_t len_ = 0;
    size_t pos_ = 0;
    int depth_ = 0;
};

}  // namespace zep
