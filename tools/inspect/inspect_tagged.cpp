// zep01-inspect tagged FILE: the tree the tagged text reader builds, as JSON.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "resources/tagged_text.h"
#include "resources/vfs.h"
#include "tools/inspect/inspect_command.h"
#include "tools/inspect/inspect_text.h"

namespace {

using zep::inspect::EnterDirectoryOf;
using zep::inspect::Latin1;

// Bytes read as Latin-1, written as a JSON string.
void AppendString(std::string& out, const std::string& bytes) {
    out += '"';
    for (unsigned char c : bytes) {
        // A bare quote would end the JSON string and a bare backslash would start an escape.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Latin-1 codes from 0x80 take two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80
            // | 0x29 = 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out += '"';
}

// The float's shortest decimal form; JSON has no infinities, so they print as null.
void AppendReal(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char text[32];
    // Tries ever more digits until the text reads back as the same float: 0.1f stops at "0.1".
    // Nine significant digits are enough for any finite float, so the last round matches at the
    // latest.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (static_cast<float>(std::strtod(text, nullptr)) == value) break;
    }
    out += text;
}

// Written with an explicit stack: documents may nest deeper than the call stack allows.
std::string TreeJson(const zep::TaggedNode& root) {
    std::string out = "{\"ok\":true,\"children\":[";
    // Each entry pairs an open element with the index of its next child to write.
    std::vector<std::pair<const zep::TaggedNode*, size_t>> stack{{&root, 0}};
    while (!stack.empty()) {
        // Both names refer into the top entry. push_back may move the entries, so next is advanced
        // before the push and neither name is used after it.
        auto& [node, next] = stack.back();
        // All children are written, so the element is closed. The root goes the same way, which
        // closes the bracket and brace opened in the first string.
        if (next == node->children.size()) {
            out += "]}";
            stack.pop_back();
            continue;
        }
        if (next > 0) out += ',';
        const zep::TaggedNode& child = *node->children[next++];
        switch (child.kind) {
            case zep::kTaggedElement:
                out += "{\"element\":";
                AppendString(out, child.text);
                out += ",\"children\":[";
                stack.push_back({&child, 0});
                break;
            case zep::kTaggedInteger:
                out += "{\"int\":" + std::to_string(child.intValue) + "}";
                break;
            case zep::kTaggedReal:
                out += "{\"real\":";
                AppendReal(out, child.realValue);
                out += "}";
                break;
            default:
                out += "{\"string\":";
                AppendString(out, child.text);
                out += "}";
                break;
        }
    }
    return out;
}

int Run(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: zep01-inspect tagged FILE\n");
        return 2;
    }
    // This changes the working directory, so from here on the file is opened by name; a relative
    // args[0] now serves only for the message.
    const std::string name = EnterDirectoryOf(args[0]);
    zep::VfsInit();
    zep::TaggedDocument document;
    const int result = zep::ReadTaggedFile(document, name.c_str());
    // The text is built while the tree still exists, and root is dereferenced only after a
    // successful read.
    const std::string out = result == 0 ? TreeJson(*document.root) : "";
    zep::FreeTagged(document);
    zep::VfsShutdown();
    if (result != 0) return zep::inspect::PrintRefusal("not a tagged text file the demo reads: " + args[0]);
    std::printf("%s\n", out.c_str());
    return 0;
}

zep::inspect::InspectCommand command("tagged", "FILE", Run);

}  // namespace
