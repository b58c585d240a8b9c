// Tagged text reader: a token state machine and the tree built from its tokens.
#include "resources/tagged_text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "resources/vfs.h"

namespace zep {

TaggedNode::~TaggedNode() {
    // Move every descendant into one list and let them go with empty child lists.
    std::vector<std::unique_ptr<TaggedNode>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<TaggedNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->children) pending.push_back(std::move(child));
        node->children.clear();
    }
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// atoi without its undefined overflow: values beyond 32 bits saturate.
int32_t ToInteger(const std::string& digits) {
    errno = 0;
    const long long v = std::strtoll(digits.c_str(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

int NextTaggedToken(const char** cursor, TaggedToken* token) {
    const char* p = *cursor;
    if (!p) return 0;
    auto fail = [&](int result) {
        *cursor = nullptr;
        return result;
    };
    for (;;) {
        const char c = *p;
        if (c == 0) return fail(0);
        if (c == '"') {
            const char* start = ++p;
            while (*p && *p != '"') ++p;
            if (!*p) return fail(-1);
            token->kind = kTokenString;
            token->start = start;
            token->length = static_cast<size_t>(p - start);
            *cursor = p + 1;
            return 1;
        }
        if (c == '-' || IsDigit(c)) {
            const char* start = p;
            bool real = false;
            while (*p == '-' || IsDigit(*p) || *p == '.') {
                if (*p == '.') {
                    if (real) return fail(-1);
                    real = true;
                }
                ++p;
            }
            const std::string digits(start, static_cast<size_t>(p - start));
            token->start = start;
            token->length = digits.size();
            if (real) {
                token->kind = kTokenReal;
                token->realValue = static_cast<float>(std::atof(digits.c_str()));
            } else {
                token->kind = kTokenInteger;
                token->intValue = ToInteger(digits);
            }
            // The character that ends the number goes with it; at the end of the text the
            // next call reports the end.
            *cursor = *p ? p + 1 : p;
            return 1;
        }
        if (c == '<') {
            const char* start = ++p;
            bool closing = false;
            while (*p != '>') {
                const char d = *p;
                if (d == 0 || d == '<') return fail(-1);
                if (d == '/') {
                    if (closing) return fail(-1);
                    closing = true;
                    start = p + 1;
                }
                ++p;
            }
            if (p == start) return fail(-1);
            token->kind = closing ? kTokenClose : kTokenOpen;
            token->start = start;
            token->length = static_cast<size_t>(p - start);
            *cursor = p + 1;
            return 1;
        }
        ++p;  // free text outside tags and quotes
    }
}

int ParseTagged(TaggedDocument& document, const char* text) {
    document.root.reset();
    if (!text) return -1;
    try {
        auto root = std::make_unique<TaggedNode>(kTaggedRoot);
        std::vector<TaggedNode*> stack{root.get()};
        const char* cursor = text;
        TaggedToken token;
        while (NextTaggedToken(&cursor, &token) == 1) {
            TaggedNode* top = stack.back();
            switch (token.kind) {
                case kTokenOpen: {
                    auto node = std::make_unique<TaggedNode>(kTaggedElement);
                    node->text.assign(token.start, token.length);
                    stack.push_back(node.get());
                    top->children.push_back(std::move(node));
                    break;
                }
                case kTokenClose:
                    if (top->kind != kTaggedElement || top->text.size() != token.length ||
                        std::memcmp(top->text.data(), token.start, token.length) != 0)
                        return -1;
                    stack.pop_back();
                    break;
                case kTokenInteger: {
                    auto node = std::make_unique<TaggedNode>(kTaggedInteger);
                    node->intValue = token.intValue;
                    top->children.push_back(std::move(node));
                    break;
                }
                case kTokenReal: {
                    auto node = std::make_unique<TaggedNode>(kTaggedReal);
                    node->realValue = token.realValue;
                    top->children.push_back(std::move(node));
                    break;
                }
                case kTokenString: {
                    auto node = std::make_unique<TaggedNode>(kTaggedString);
                    node->text.assign(token.start, token.length);
                    top->children.push_back(std::move(node));
                    break;
                }
            }
        }
        stack.pop_back();
        if (!stack.empty()) return -1;
        document.root = std::move(root);
        return 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int ReadTaggedFile(TaggedDocument& document, const char* path) {
    document.root.reset();
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(path, bytes) != 0) return -1;
    try {
        bytes.push_back(0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return ParseTagged(document, reinterpret_cast<const char*>(bytes.data()));
}

bool IsElement(const TaggedNode* node, const char* name) {
    return node && name && node->kind == kTaggedElement && node->text == name;
}

const TaggedNode* FindChild(const TaggedNode* node, const char* name) {
    if (!node) return nullptr;
    for (const auto& child : node->children)
        if (IsElement(child.get(), name)) return child.get();
    return nullptr;
}

void FreeTagged(TaggedDocument& document) { document.root.reset(); }

}  // namespace zep
