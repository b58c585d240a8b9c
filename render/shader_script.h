// Reading shader scripts (tagged text files) into shader records.
#pragma once
#include "render/shader.h"

namespace zep {

struct TaggedNode;

// Parses every "*.txt" of the directory (a path ending in "/", e.g. "data/shaders/")
// through the file system, in listing order; the first failing file ends the walk with
// -1. A directory that cannot be listed gives 0 and no shaders.
int ParseShaderDirectory(const char* directory);
// True when the last ParseShaderDirectory stopped at a file that did not parse: shaders
// it defined, and those of the files after it, are missing (--check goes on after it).
bool ShaderFilesIncomplete();

// Parses one file and adds its shaders to the shader manager. 0 or -1 (after showing
// the file's message).
int ParseShaderFile(const char* path);

// Parses a SHADER element into a new shader of the manager: its handle, or -1.
int32_t ParseShader(const TaggedNode& element);

// Fills `pass` (already holding the defaults) from a PASS element: 0, or -1 when the
// texture name cannot be stored.
int ParsePass(const TaggedNode& element, ShaderPass& pass);

// Zeroes `wave` and, when `element` is a WAVE element, reads it. True when present.
bool ParseWave(const TaggedNode* element, Wave& wave);

}  // namespace zep
