// zep01-inspect script FILE: the commands the parser reads from a script, as JSON lines.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "demosys/script.h"
#include "platform/report/message_box.h"
#include "tools/inspect/inspect_command.h"
#include "tools/inspect/inspect_text.h"

namespace {

// Runs the parser over one script and prints each resulting command as a JSON object on its own
// line. The hook has no context argument, so these three variables carry the parser's error
// message from RecordMessage to Run. Run reads the file into a terminated buffer, parses it with
// the hook in place, prints the list and, on failure, adds a last line with the recorded message.
std::string lastCaption;
std::string lastText;
bool messageShown = false;

void RecordMessage(const char* caption, const char* text) {
    // Only the first box matters: the parser stops at its first error.
    if (messageShown) return;
    messageShown = true;
    // Copied because Run reads them after the parser has returned. A std::string cannot be built
    // from null, so null becomes empty.
    lastCaption = caption ? caption : "";
    lastText = text ? text : "";
}

using zep::inspect::Latin1;
using zep::inspect::ShortestDecimal;

// The ordered JSON type keeps keys in the order they are assigned. The switch adds only the fields
// that belong to the kind; a kind that reaches default keeps just "kind" and "keyword".
nlohmann::ordered_json CommandJson(const zep::ScriptCommand& c) {
    nlohmann::ordered_json j;
    j["kind"] = c.Kind();
    const char* keyword = zep::CommandKeyword(c.Kind());
    j["keyword"] = keyword ? keyword : "";
    switch (c.Kind()) {
        case zep::kCmdFxStart:
        case zep::kCmdFxStop:
        case zep::kCmdFxLoad:
        case zep::kCmdFxShut:
            j["effectName"] = Latin1(c.EffectName() ? c.EffectName() : "");
            break;
        case zep::kCmdFxCommand:
            j["effectName"] = Latin1(c.EffectName() ? c.EffectName() : "");
            j["argument"] = Latin1(c.Argument() ? c.Argument() : "");
            break;
        case zep::kCmdSync:
        case zep::kCmdSkipTo:
            j["order"] = c.Order();
            j["row"] = c.Row();
            break;
        case zep::kCmdVideoStart:
            j["video"] = {c.Video(0), c.Video(1), c.Video(2)};
            j["videoFlag"] = c.VideoFlag();
            break;
        case zep::kCmdLoadMusic:
        case zep::kCmdLoadMp3:
            j["argument"] = Latin1(c.Argument() ? c.Argument() : "");
            break;
        case zep::kCmdPlayMusic:
            j["loop"] = c.Loop();
            break;
        case zep::kCmdSkipToTime:
        case zep::kCmdSyncTime:
        case zep::kCmdWait:
            j["seconds"] = ShortestDecimal(c.Seconds());
            break;
        default:
            break;
    }
    return j;
}

void PrintLine(const nlohmann::ordered_json& j) {
    // Every text went through Latin1; the handler only guards against a slip.
    const std::string line = j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

int Run(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: zep01-inspect script FILE\n");
        return 2;
    }
    std::ifstream file(args[0], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "zep01-inspect: cannot read %s\n", args[0].c_str());
        return 1;
    }
    std::vector<char> text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The parser gets a bare pointer without a length, so the zero marks the end of the text. It
    // also gives an empty file a one-byte buffer to point at.
    text.push_back('\0');

    zep::SetMessageBoxHook(RecordMessage);
    zep::CommandList list;
    const int result = zep::ParseScript(text.data(), list);
    zep::SetMessageBoxHook(nullptr);

    // The list is printed before the result is looked at, so commands it holds after a failed
    // parse still come out, ahead of the error line.
    for (const zep::CommandNode* n = list.Head(); n; n = n->next) PrintLine(CommandJson(n->command));
    if (result != 0) {
        PrintLine(nlohmann::ordered_json{{"caption", Latin1(lastCaption)}, {"text", Latin1(lastText)}});
        return 1;
    }
    return 0;
}

zep::inspect::InspectCommand command("script", "FILE", Run);

}  // namespace
