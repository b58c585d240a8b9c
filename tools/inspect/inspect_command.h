// Sub-commands of zep01-inspect register themselves under their names.
#pragma once
#include <string>
#include <vector>

namespace zep::inspect {

// Runs one sub-command with the arguments after its name; returns the exit status.
using CommandFunction = int (*)(const std::vector<std::string>& args);

struct InspectCommand {
    InspectCommand(const char* name, const char* usage, CommandFunction run);
    const char* name;
    const char* usage;
    CommandFunction run;
    InspectCommand* next;
};

InspectCommand* FindCommand(const std::string& name);
InspectCommand* FirstCommand();

}  // namespace zep::inspect
