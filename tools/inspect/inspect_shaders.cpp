// zep01-inspect shaders PATH...: the shader records parsed from script files or folders, as JSON.
#include <sys/stat.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "render/shader_manager.h"
#include "render/shader_script.h"
#include "resources/vfs.h"
#include "tools/inspect/inspect_command.h"
#include "tools/inspect/inspect_text.h"

namespace {

using nlohmann::json;

// Loads shader scripts through the shader manager and prints the records it then holds as one JSON
// document. Run starts the file system and the manager, parses each path into the manager's table,
// then walks the handles; PassJson converts each pass and nests the results of WaveJson and
// ColourJson. The JSON must be complete before StopShaderManager, because the records are read
// through pointers the manager hands out.
json WaveJson(const zep::Wave& w) {
    return {{"type", w.type}, {"base", w.base}, {"amplitude", w.amplitude}, {"frequency", w.frequency},
            {"offset", w.offset}};
}

// Taking the array by reference keeps its length in the type, so only an array of four floats is
// accepted.
json ColourJson(const float (&c)[4]) { return json::array({c[0], c[1], c[2], c[3]}); }

// A pass without a texture name gets null, which stays distinct from an empty name.
json PassJson(const zep::ShaderPass& p) {
    json j = {
        {"fillMode", p.fillMode},
        {"texGen", p.texGen},
        {"texture", p.textureName ? json(zep::inspect::Latin1(*p.textureName)) : json(nullptr)},
        {"srcBlend", p.srcBlend},
        {"dstBlend", p.dstBlend},
        {"colorOp", p.colorOp},
        {"colorArg1", p.colorArg1},
        {"colorArg2", p.colorArg2},
        {"alphaOp", p.alphaOp},
        {"alphaArg1", p.alphaArg1},
        {"alphaArg2", p.alphaArg2},
        {"cullMode", p.cullMode},
        {"mipFilter", p.mipFilter},
        {"zFunc", p.zFunc},
        {"noZWrite", p.noZWrite},
        {"tfactorColor", p.tfactorColor},
        {"material",
         {{"diffuse", ColourJson(p.material.diffuse)},
          {"ambient", ColourJson(p.material.ambient)},
          {"specular", ColourJson(p.material.specular)},
          {"emissive", ColourJson(p.material.emissive)},
          {"power", p.material.power}}},
    };
    // A wave is written only when its flag is set, so a missing key means the pass does not use
    // that wave.
    if (p.tfactorAlphaWave) j["tfactorAlphaWave"] = WaveJson(p.tfactorAlphaSource);
    if (p.tfactorColorWave) j["tfactorColorWave"] = WaveJson(p.tfactorColorSource);
    if (p.scaleWave) j["scaleWave"] = WaveJson(p.scale);
    return j;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    // A path that stat cannot find counts as no directory, so it goes to ParseShaderFile and fails
    // there.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int Run(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: zep01-inspect shaders PATH...\n");
        return 2;
    }
    zep::VfsInit();
    if (zep::StartShaderManager() != 0) return 1;
    bool ok = true;
    for (const std::string& path : args) {
        // Folders are walked like "data/shaders/"; anything else is one file.
        if (!path.empty() && (path.back() == '/' || IsDirectory(path))) {
            const std::string dir = path.back() == '/' ? path : path + "/";
            // The parse stands left of && so that it runs even after an earlier path failed; the
            // other way round, one bad path would skip the rest.
            ok = zep::ParseShaderDirectory(dir.c_str()) == 0 && ok;
        } else {
            ok = zep::ParseShaderFile(path.c_str()) == 0 && ok;
        }
    }
    json shaders = json::array();
    for (int32_t h : zep::ShaderHandles()) {
        if (h == zep::GetDefaultShader()) continue;
        const zep::Shader* s = zep::GetShader(h);
        json passes = json::array();
        for (const zep::ShaderPass& p : s->passes) passes.push_back(PassJson(p));
        shaders.push_back({{"name", zep::inspect::Latin1(s->name)}, {"priority", s->priority}, {"autosprite", s->autosprite},
                           {"passes", passes}});
    }
    // Shaders are listed even when ok is false. This JSON type sorts its keys, so they print
    // alphabetically and not in the order written here.
    const json out = {{"ok", ok}, {"shaders", shaders}};
    std::printf("%s\n", out.dump(2, ' ', false, json::error_handler_t::replace).c_str());
    zep::StopShaderManager();
    zep::VfsShutdown();
    return ok ? 0 : 1;
}

zep::inspect::InspectCommand cmd("shaders", "PATH...", Run);

}  // namespace
