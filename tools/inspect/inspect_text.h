// Helpers the inspect sub-commands share: Latin-1 bytes as JSON text, the engine's view of a path.
#pragma once
#include <string>

namespace zep::inspect {

// The bytes read as Latin-1, written as UTF-8 so that a JSON library accepts them.
std::string Latin1(const std::string& bytes);

// The engine lower-cases whole paths; entering the file's directory first means only the
// file name is read the engine's way. Returns the name to open from there.
std::string EnterDirectoryOf(const std::string& path);

// Prints {"ok":false,"message":MESSAGE} (the message read as Latin-1) as the command's
// one line of output and answers 1, the status of a file the engine refuses.
int PrintRefusal(const std::string& message);

// The double that prints as the float's shortest decimal form (0.1f as 0.1, not
// 0.10000000149011612). Infinities and NaN come out as JSON null.
double ShortestDecimal(float value);

}  // namespace zep::inspect
