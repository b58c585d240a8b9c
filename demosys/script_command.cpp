// Script commands, the command list and the keyword table.
#include <cstring>
#include <new>

#include "demosys/script.h"

namespace zep {

namespace {
// Indexed by kind; the parser's matching order does not matter for exact comparison.
constexpr const char* kKeywords[kCommandKindCount + 1] = {
    nullptr,     "FXSTART",   "FXSTOP",       "FXLOAD",        "FXSHUT",          "FXCOMMAND", "SYNC",
    "VIDEOSTART", "VIDEOEND", "LOADMUSIC",    "PLAYMUSIC",     "SKIPTO",          "STOPMUSIC", "FREEMUSIC",
    "CLEARON",   "CLEAROFF",  "MEMBACKBUFFER", "VIDEOBACKBUFFER", "LOADMP3",       "PLAYMP3",   "STOPMP3",
    "FREEMP3",   "SKIPTOTIME", "SYNCTIME",    "DUMP",          "WAIT",
};

// The size counts the terminating NUL, so memcpy brings it along: "AB" takes 3 bytes. Null text
// gives an empty pointer, which clears the field it is assigned to.
std::unique_ptr<char[]> CopyText(const char* text) {
    if (!text) return nullptr;
    const size_t size = std::strlen(text) + 1;
    std::unique_ptr<char[]> copy(new char[size]);
    std::memcpy(copy.get(), text, size);
    return copy;
}
}  // namespace

// The kind is checked before it indexes the table, so 0 and values above kCommandKindCount give
// null.
const char* CommandKeyword(uint32_t kind) { return kind >= 1 && kind <= kCommandKindCount ? kKeywords[kind] : nullptr; }

// The search starts at 1 because entry 0 is null, which strcmp must not receive. Case counts; the
// parser's tokens arrive already in capitals.
uint32_t FindCommandKind(const char* keyword) {
    if (!keyword) return kCmdNone;
    for (uint32_t kind = 1; kind <= kCommandKindCount; ++kind)
        if (std::strcmp(kKeywords[kind], keyword) == 0) return kind;
    return kCmdNone;
}

void ScriptCommand::SetEffectName(const char* text) { effectName_ = CopyText(text); }
void ScriptCommand::SetArgument(const char* text) { argument_ = CopyText(text); }

ScriptCommand* CommandList::Append() {
    auto* node = new (std::nothrow) CommandNode;
    if (!node) return nullptr;
    AppendNode(node);
    return &node->command;
}

// The list takes ownership: Free deletes the node. The parser passes a finished command here,
// while Append links an empty one for its caller to fill.
void CommandList::AppendNode(CommandNode* node) {
    node->next = nullptr;
    if (tail_)
        tail_->next = node;
    else
        head_ = node;
    tail_ = node;
}

size_t CommandList::Size() const {
    size_t count = 0;
    for (CommandNode* n = head_; n; n = n->next) ++count;
    return count;
}

void CommandList::Free() {
    CommandNode* n = head_;
    while (n) {
        // The link must be read before delete ends the node's life.
        CommandNode* following = n->next;
        delete n;
        n = following;
    }
    // With both ends null the next AppendNode starts a new list instead of writing through a
    // deleted tail.
    head_ = tail_ = nullptr;
}

CommandList& Commands() {
    static CommandList list;
    return list;
}

void FreeCommandList() { Commands().Free(); }

}  // namespace zep
