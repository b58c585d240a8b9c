// zep01-inspect: prints what the engine reads from each data file, as JSON.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/cli/tool_cli.h"
#include "tools/inspect/inspect_command.h"

namespace zep::inspect {

namespace {
// Keeps the list of sub-commands and hands control to the one named on the command line. Command
// objects at namespace scope link themselves in during static initialization, before main looks a
// name up. The head is a local static because those objects sit in several source files with no
// fixed construction order: the first use creates it.
InspectCommand*& Head() {
    static InspectCommand* head = nullptr;
    return head;
}
}  // namespace

// The old head is stored in next before the body replaces it, so the newest command comes first in
// lookups and in the usage text.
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
    std::fprintf(out,
                 "usage: zep01-inspect COMMAND ARGS...\n"
                 "Prints what the engine reads from a data file, as JSON on stdout.\n"
                 "commands:\n");
    for (auto* c = zep::inspect::FirstCommand(); c; c = c->next) std::fprintf(out, "  %s %s\n", c->name, c->usage);
    std::fprintf(out,
                 "  --help, --version\n"
                 "Exit status: 0 read, 1 the engine refuses the file ({\"ok\":false,\"message\":...}),\n"
                 "2 bad command line.\n");
}

int main(int argc, char** argv) {
    if (argc < 2) return zep::tools::UsageError("zep01-inspect", "needs a COMMAND");
    const std::string name = argv[1];
    // Answered here because the usage text is built from the registered commands.
    if (name == "--help" || name == "-h") {
        Usage(stdout);
        return 0;
    }
    if (name == "--version") return zep::tools::AnswerStandardOption("zep01-inspect", name, "");
    auto* command = zep::inspect::FindCommand(name);
    if (!command) return zep::tools::UsageError("zep01-inspect", "unknown command " + name);
    // Drops the program and command names; with nothing after them the vector is empty.
    return command->run(std::vector<std::string>(argv + 2, argv + argc));
}
