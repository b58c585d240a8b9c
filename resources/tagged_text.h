// Tagged text: elements in angle brackets holding elements, integers, reals and strings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zep {

enum TaggedKind : int32_t {
    kTaggedRoot = 0,
    kTaggedElement = 1,
    kTaggedInteger = 3,
    kTaggedReal = 4,
    kTaggedString = 5,
};

struct TaggedNode {
    TaggedNode() = default;
    explicit TaggedNode(int32_t nodeKind) : kind(nodeKind) {}
    // Frees the subtree without recursion, so deep files cannot exhaust the stack.
    ~TaggedNode();
    TaggedNode(const TaggedNode&) = delete;
    TaggedNode& operator=(const TaggedNode&) = delete;

    int32_t kind = kTaggedRoot;
    int32_t line = 0;        // the line (from 1) on which the node begins
    std::string text;        // element: tag name; string: its bytes
    int32_t intValue = 0;    // integer
    float realValue = 0.0f;  // real
    std::vector<std::unique_ptr<TaggedNode>> children;  // element and root, in file order

    size_t ChildCount() const { return children.size(); }
    const TaggedNode* Child(size_t i) const { return i < children.size() ? children[i].get() : nullptr; }
};

struct TaggedDocument {
    std::unique_ptr<TaggedNode> root;  // kind kTaggedRoot; null after a failed parse
};

enum TaggedTokenKind : int32_t {
    kTokenOpen = 1,
    kTokenClose = 2,
    kTokenInteger = 3,
    kTokenReal = 4,
    kTokenString = 5,
};

struct TaggedToken {
    int32_t kind = 0;
    const char* start = nullptr;  // tag name or string text, inside the parsed text
    size_t length = 0;
    int32_t intValue = 0;
    float realValue = 0.0f;
};

// Why a text did not parse: the line (0 when the file could not be read) and the reason.
// A malformed token ends the reading; the document may still stand (nothing was left
// open), and then the reason says what was not read.
struct TaggedError {
    int line = 0;
    std::string reason;
};

// Reads the whole file through OpenFile (at most kTaggedReadLimit) and parses it. 0 or -1
// (with `error` filled when given).
int ReadTaggedFile(TaggedDocument& document, const char* path, TaggedError* error = nullptr);
// Parses NUL-terminated text. 0, or -1 (document empty; `error` filled when given) when an
// element is left open, a closing tag does not match, a token is malformed, or the
// document holds more than kMaxTaggedNodes elements and values (read_limits.h).
int ParseTagged(TaggedDocument& document, const char* text, TaggedError* error = nullptr);
// 1 with a token, 0 at the end of the text, -1 for a malformed token; after 0 or -1 the
// cursor is set to null.
int NextTaggedToken(const char** cursor, TaggedToken* token);
// True for an element whose tag name is exactly `name`.
bool IsElement(const TaggedNode* node, const char* name);
// First child element named exactly `name`, or null.
const TaggedNode* FindChild(const TaggedNode* node, const char* name);
void FreeTagged(TaggedDocument& document);

}  // namespace zep
