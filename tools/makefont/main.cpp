// makefont: builds a font scene (.3PX) of extruded glyphs from a TrueType font.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/cli/tool_cli.h"
#include "tools/makefont/font_builder.h"

namespace {

// Reads the options and two file names, builds the glyph scene, serialises it in memory and only
// then opens the output. Bad arguments end the run before the font is touched, and a font or
// serialising failure ends it before an existing output file is truncated. Missing characters are
// reported without stopping the run.
constexpr const char* kTool = "makefont";
constexpr const char* kUsage =
    "usage: makefont [--size EM] [--depth D] [--material NAME] [--curve-steps N] FONT.ttf OUTPUT.3PX\n"
    "Builds a font scene: one extruded glyph per character, named by its Latin-1 byte\n"
    "(upper-case letters, digits, punctuation and the Latin-1 letters; no lower case).\n"
    "  --size         scene units per em (default 10)\n"
    "  --depth        extrusion depth (default 1.5)\n"
    "  --material     shader name of every glyph (default \"font\")\n"
    "  --curve-steps  segments per curve piece (default 4)\n"
    "  --help, --version\n"
    "Characters the font cannot give are warnings. Exit status: 0 written, 1 no glyph at all\n"
    "or the file cannot be read or written, 2 bad command line.\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace zep;
    makefont::MeshOptions options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const int answered = tools::AnswerStandardOption(kTool, a, kUsage);
        // A negative answer means the argument was not a standard option; anything else is the
        // exit status.
        if (answered >= 0) return answered;
        const bool hasValue = i + 1 < argc;
        long steps = 0;
        if (a == "--size") {
            // hasValue is tested first, so argv[++i] is not read past the last argument; the
            // increment also keeps the value from being parsed as an option or file. The negated
            // comparison refuses NaN along with 0 and negative sizes.
            if (!hasValue || !tools::ParseFloat(argv[++i], options.emSize) || !(options.emSize > 0))
                return tools::UsageError(kTool, "--size needs a number of scene units above 0");
        } else if (a == "--depth") {
            // Depth 0 is allowed: the caps then share one plane, and the side wall triangles have
            // no area and are dropped by the mesher.
            if (!hasValue || !tools::ParseFloat(argv[++i], options.depth) || !(options.depth >= 0))
                return tools::UsageError(kTool, "--depth needs a number from 0");
        } else if (a == "--material") {
            if (!hasValue) return tools::UsageError(kTool, "--material needs a shader name");
            options.material = argv[++i];
            if (options.material.size() > make3px::kMaxMaterialName)
                return tools::UsageError(kTool, "--material takes a name of at most 127 bytes");
        } else if (a == "--curve-steps") {
            // The range is checked while the value is still a long, so the narrowing to int below
            // cannot change it.
            if (!hasValue || !tools::ParseInt(argv[++i], steps) || steps < 1 || steps > 64)
                return tools::UsageError(kTool, "--curve-steps needs a whole number from 1 to 64");
            // More steps give smoother curves but more vertices, and a glyph above the part limit
            // ends up among the missing characters.
            options.curveSteps = int(steps);
        } else if (!a.empty() && a[0] == '-') {
            // A lone dash lands here too, so it cannot stand for a standard stream.
            return tools::UsageError(kTool, "unknown option " + a);
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) return tools::UsageError(kTool, "needs a FONT.ttf and an OUTPUT.3PX file");
    make3px::PxScene scene;
    std::vector<std::string> missing;
    const std::string error = makefont::BuildFont(files[0], options, scene, missing);
    if (!error.empty()) return tools::Failure(kTool, files[0] + ": " + error);
    for (const std::string& m : missing) tools::Warning(kTool, files[0] + ": " + m);
    // Missing characters are tolerated as long as at least one object was built.
    if (scene.objects.empty()) return tools::Failure(kTool, files[0] + ": the font gives none of the characters");
    std::vector<uint8_t> bytes;
    const std::string writeError = make3px::WritePx(scene, bytes);
    if (!writeError.empty()) return tools::Failure(kTool, writeError);
    FILE* out = std::fopen(files[1].c_str(), "wb");
    // A failed open leaves `written` false without calling fwrite, and a short write counts as a
    // failure.
    const bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write; its
    // result matters because buffered bytes may only reach the disk then.
    if ((out && std::fclose(out) != 0) || !written) return tools::Failure(kTool, "cannot write " + files[1]);
    std::printf("%s: %zu glyphs, %zu bytes", files[1].c_str(), scene.objects.size(), bytes.size());
    if (!missing.empty()) std::printf(", %zu characters missing", missing.size());
    std::printf("\n");
    return 0;
}
