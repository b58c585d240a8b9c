// Token reader over a writable script text.
#include "demosys/token_reader.h"

#include <cstring>

namespace zep {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
}  // namespace

void TokenReader::Reset(char* text) {
    text_ = text;
    len_ = text ? std::strlen(text) : 0;
    pos_ = 0;
    depth_ = 0;
}

char* TokenReader::Next(bool restOfLine) {
    for (;;) {
        while (pos_ < len_ && IsBlank(text_[pos_])) ++pos_;
        if (pos_ >= len_) return nullptr;
        if (text_[pos_] == '/' && pos_ + 1 < len_ && text_[pos_ + 1] == '/') {
            while (pos_ < len_ && text_[pos_] != '\n') ++pos_;
            continue;
        }
        if (text_[pos_] == '[') {
            depth_ = 1;
            ++pos_;
            while (depth_ != 0 && pos_ < len_) {
                if (text_[pos_] == '[') ++depth_;
                if (text_[pos_] == ']') --depth_;
                ++pos_;
            }
            depth_ = 0;
            continue;
        }
        break;
    }

    char* token = text_ + pos_;
    while (pos_ < len_ && !(restOfLine ? IsLineEnd(text_[pos_]) : IsBlank(text_[pos_]))) ++pos_;
    // At the end of the text the terminating NUL is already there; elsewhere the
    // separator becomes the token's end and is stepped over.
    if (pos_ < len_) {
        text_[pos_] = '\0';
        ++pos_;
    }
    for (char* c = token; *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    return token;
}

}  // namespace zep
