// zep01-inspect: prints what the engine reads from each data file, as JSON.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/inspect/inspect_command.h"

namespace zep::inspect {

namespace {
InspectCommand*& Head() {
    static InspectCommand* head = nullptr;
    return head;
}
}  // namespace

InspectCommand::InspectCommand(const char* commandName, const char* commandUsage, CommandFunction function)
    : name(commandName), usage(commandUsage), run(function), next(Head()) {
    Head() = this;
}

InspectCommand* FirstCommand() { return Head(); }

InspectCommand* FindCommand(const std::string& wanted) {
    for (InspectCommand* c = Head(); c; c = c->next)
        if (wanted == c->name) return c;
    return nullptr;
}

}  // namespace zep::inspect

static void Usage(FILE* out) {
    std::fprintf(out, "usage: zep01-inspect COMMAND ARGS...\ncommands:\n");
    for (auto* c = zep::inspect::FirstCommand(); c; c = c->next) std::fprintf(out, "  %s %s\n", c->name, c->usage);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        Usage(stderr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h") {
        Usage(stdout);
        return 0;
    }
    auto* command = zep::inspect::FindCommand(name);
    if (!command) {
        std::fprintf(stderr, "zep01-inspect: unknown command '%s'\n", name.c_str());
        Usage(stderr);
        return 2;
    }
    return command->run(std::vector<std::string>(argv + 2, argv + argc));
}
