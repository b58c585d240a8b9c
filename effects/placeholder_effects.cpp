// Stand-ins with base behaviour for every effect name the script may address.
//
// Each line below registers one group of names as plain Effect objects, so that every
// script parses before the real effect classes exist. When the class of a group lands,
// delete that group's line here (one line per group; keep it that way).
#include <cstdio>
#include <cstring>

#include "demosys/effect.h"

namespace {

// Registers count effects named prefix + index (two digits) or, with count 0, one effect
// under the prefix itself. Names and effects live for the whole process, as the effect
// list expects: they are never destroyed.
struct PlaceholderGroup {
    PlaceholderGroup(const char* prefix, int count) {
        if (count == 0) {
            new zep::Effect(prefix);
            return;
        }
        for (int i = 0; i < count; ++i) {
            const size_t size = std::strlen(prefix) + 3;
            char* name = new char[size];
            std::snprintf(name, size, "%s%02d", prefix, i);
            new zep::Effect(name);
        }
    }
};


}  // namespace
