// Splits an effect command into its words at blanks and tabs.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace zep {

class CommandWords {
public:
    // With the effect's name, Int and Real report words that are not numbers.
    explicit CommandWords(const char* text, const char* effectName = nullptr);
    size_t Count() const { return words_.size(); }
    // Word i, or the empty string past the last word (so a missing number reads as 0).
    const char* operator[](size_t i) const { return i < words_.size() ? words_[i].c_str() : ""; }
    bool Has(size_t i) const { return i < words_.size(); }
    // Word i as a decimal integer (leading digits, as atoi reads them), held to the int
    // range; 0 when missing.
    int Int(size_t i) const;
    // Word i as a decimal real (as atof reads it); 0 when missing.
    float Real(size_t i) const;
    bool Is(size_t i, const char* keyword) const;
    // The command after its first word and the one separator that follows it.
    static const char* Remainder(const char* text);

private:
    std::vector<std::string> words_;
    const char* effectName_;
};

// directory + the stem of name (after the last '/' or '\\', before the last '.').
std::string StemPath(const char* directory, const char* name);

}  // namespace zep
