// zep01-inspect texts FILE: the text table read from FILE itself, as JSON.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "resources/text_table.h"
#include "resources/vfs.h"
#include "tools/inspect/inspect_command.h"
#include "tools/inspect/inspect_text.h"

namespace {

using zep::inspect::EnterDirectoryOf;
using zep::inspect::Latin1;

// Loads one text table and prints its records as a single line of JSON. The directory is entered
// first, then the file system starts and the table is loaded; both outcomes fill the same JSON
// value. That value holds its own copies of the strings, so the table and the file system can be
// shut down before printing.
int Run(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: zep01-inspect texts FILE\n");
        return 2;
    }
    const std::string name = EnterDirectoryOf(args[0]);
    zep::VfsInit();
    nlohmann::json out;
    const bool loaded = zep::LoadTextTableFile(name.c_str()) == 0;
    if (!loaded) {
        out = {{"ok", false}, {"message", "not a text file the demo reads: " + Latin1(args[0])}};
    } else {
        nlohmann::json texts = nlohmann::json::array();
        const auto& table = zep::TextTable();
        for (zep::Handle h = table.First(); h != zep::kNoHandle; h = table.Next(h)) {
            // Get leads to the table's slot and the slot leads to the record, hence the two
            // dereferences.
            const zep::TextRecord& record = **table.Get(h);
            nlohmann::json items = nlohmann::json::array();
            for (const auto& item : record.content) {
                // An item that is neither a break nor a colour is written as a string.
                if (item.itemKind == zep::kTextBreak) items.push_back({{"br", true}});
                else if (item.itemKind == zep::kTextColor) items.push_back({{"color", item.color}});
                else items.push_back({{"string", Latin1(item.text)}});
            }
            texts.push_back({{"id", Latin1(record.id)}, {"items", items}});
        }
        out = {{"ok", true}, {"texts", texts}};
    }
    zep::FreeTextTable();
    zep::VfsShutdown();
    std::printf("%s\n", out.dump().c_str());
    return loaded ? 0 : 1;
}

zep::inspect::InspectCommand command("texts", "FILE", Run);

}  // namespace
