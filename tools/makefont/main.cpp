// makefont: builds a font scene (.3PX) of extruded glyphs from a TrueType font.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/makefont/font_builder.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: makefont [--size EM] [--depth D] [--material NAME] [--curve-steps N] FONT.ttf OUTPUT.3PX\n"
                 "Builds a font scene: one extruded glyph per character, named by its Latin-1 byte.\n"
                 "  --size         scene units per em (default 10)\n"
                 "  --depth        extrusion depth (default 1.5)\n"
                 "  --material     shader name of every glyph (default \"font\")\n"
                 "  --curve-steps  segments per curve piece (default 4)\n");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zep;
    makefont::MeshOptions options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--size" && i + 1 < argc) {
            options.emSize = std::strtof(argv[++i], nullptr);
        } else if (a == "--depth" && i + 1 < argc) {
            options.depth = std::strtof(argv[++i], nullptr);
        } else if (a == "--material" && i + 1 < argc) {
            options.material = argv[++i];
        } else if (a == "--curve-steps" && i + 1 < argc) {
            options.curveSteps = std::atoi(argv[++i]);
        } else if (a == "-h" || a == "--help") {
            Usage();
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            Usage();
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2 || !(options.emSize > 0) || !(options.depth >= 0) || options.curveSteps < 1 ||
        options.curveSteps > 64 || options.material.size() > make3px::kMaxMaterialName) {
        Usage();
        return 2;
    }
    make3px::PxScene scene;
    const std::string problems = makefont::BuildFont(files[0], options, scene);
    if (!problems.empty()) std::fprintf(stderr, "makefont: %s: %s", files[0].c_str(), problems.c_str());
    if (scene.objects.empty()) return 1;
    std::vector<uint8_t> bytes;
    const std::string error = make3px::WritePx(scene, bytes);
    if (!error.empty()) {
        std::fprintf(stderr, "makefont: %s\n", error.c_str());
        return 1;
    }
    FILE* out = std::fopen(files[1].c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "makefont: cannot write %s\n", files[1].c_str());
        return 1;
    }
    std::printf("%s: %zu glyphs, %zu bytes\n", files[1].c_str(), scene.objects.size(), bytes.size());
    return problems.empty() ? 0 : 1;
}
