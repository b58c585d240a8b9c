// Token reader over a writable script text.
#include "demosys/token_reader.h"

#include <cstring>

namespace zep {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
}  // namespace

int LineOfOffset(const char* text, size_t offset) {
    int line = 1;
    for (size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') ++line;
    return line;
}

void TokenReader::Reset(char* text) { Reset(text, text ? std::strlen(text) : 0); }

void TokenReader::Reset(char* text, size_t length) {
    text_ = text;
    len_ = text ? length : 0;
    pos_ = 0;
    depth_ = 0;
    line_ = 1;
    tokenLine_ = 1;
    unclosedLine_ = 0;
}

char* TokenReader::Next(bool restOfLine) {
    for (;;) {
        while (pos_ < len_ && IsBlank(text_[pos_])) {
            if (text_[pos_] == '\n') ++line_;
            ++pos_;
        }
        if (pos_ >= len_) return nullptr;
        // Seen only where a token would start, so "AB//C" stays one token. The newline is left for
        // the blank loop to count.
        if (text_[pos_] == '/' && pos_ + 1 < len_ && text_[pos_ + 1] == '/') {
            while (pos_ < len_ && text_[pos_] != '\n') ++pos_;
            continue;
        }
        // Brackets nest: "[a [b] c]" is skipped whole. The opening line is kept to report a block
        // that never closes.
        if (text_[pos_] == '[') {
            const int opened = line_;
            depth_ = 1;
            ++pos_;
            while (depth_ != 0 && pos_ < len_) {
                if (text_[pos_] == '[') ++depth_;
                if (text_[pos_] == ']') --depth_;
                if (text_[pos_] == '\n') ++line_;
                ++pos_;
            }
            if (depth_ != 0) unclosedLine_ = opened;
            depth_ = 0;
            continue;
        }
        break;
    }

    // Saved before the separator is consumed, because a newline there already advances line_.
    tokenLine_ = line_;
    char* token = text_ + pos_;
    while (pos_ < len_ && !(restOfLine ? IsLineEnd(text_[pos_]) : IsBlank(text_[pos_]))) ++pos_;
    // At the end of the text the terminating NUL is already there; elsewhere the
    // separator becomes the token's end and is stepped over.
    if (pos_ < len_) {
        if (text_[pos_] == '\n') ++line_;
        text_[pos_] = '\0';
        ++pos_;
    }
    // Arguments are capitalised too, so "loop" reads as LOOP; bytes outside a-z stay unchanged.
    // The loop relies on a NUL at the text's end.
    for (char* c = token; *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    return token;
}

}  // namespace zep
