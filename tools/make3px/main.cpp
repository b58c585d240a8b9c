// make3px: converts glTF, Blender, Collada, FBX, 3DS, OBJ and the other formats assimp reads into .3PX scenes.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/cli/tool_cli.h"
#include "tools/make3px/px_writer.h"
#include "tools/make3px/scene_converter.h"

namespace {

constexpr const char* kTool = "make3px";

constexpr const char* kUsage =
    "usage: make3px [options] INPUT OUTPUT.3PX\n"
    "Converts a scene (glTF 1 and 2, Blender, Collada, FBX, 3DS, OBJ, ... through assimp)\n"
    "into a .3PX scene file.\n"
    "  --rate KEYS           key rate of the resampled animation tracks (default 30)\n"
    "  --animation N         which animation of the source to resample (default 0)\n"
    "  --fov-track CAMERA RATE V0,V1,...\n"
    "                        a field-of-view track (full horizontal degrees) for CAMERA\n"
    "  --add-camera VIEW     a camera named ADDED that frames the whole scene, looking from\n"
    "                        front, back, left, right, top, bottom or X,Y,Z (the demo's\n"
    "                        axes: +z up, the front on +y)\n"
    "  --camera-fov DEGREES  the added camera's full horizontal angle (default 60)\n"
    "  --add-light           a white directional light from above the front (or the\n"
    "                        added camera)\n"
    "  --help, --version\n"
    "Exit status: 0 written, 1 the scene cannot be converted or written, 2 bad command line.\n";

bool ParseValues(const char* text, std::vector<float>& out) {
    std::string s = text;
    size_t at = 0;
    while (at <= s.size()) {
        const size_t comma = s.find(',', at);
        const std::string item = s.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        float v = 0;
        if (!zep::tools::ParseFloat(item.c_str(), v)) return false;
        out.push_back(v);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return !out.empty();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zep;
    make3px::ConvertOptions options;
    float cameraFov = 60.0f;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const int answered = tools::AnswerStandardOption(kTool, a, kUsage);
        if (answered >= 0) return answered;
        const bool hasValue = i + 1 < argc;
        if (a == "--rate") {
            if (!hasValue || !tools::ParseFloat(argv[++i], options.keysPerSecond) || !(options.keysPerSecond > 0))
                return tools::UsageError(kTool, "--rate needs a number of keys per second above 0");
        } else if (a == "--animation") {
            long n = 0;
            if (!hasValue || !tools::ParseInt(argv[++i], n) || n < 0 || n > 1000000)
                return tools::UsageError(kTool, "--animation needs an animation number from 0");
            options.animation = int(n);
        } else if (a == "--fov-track") {
            make3px::FovTrackOption f;
            long rate = 0;
            if (i + 3 >= argc) return tools::UsageError(kTool, "--fov-track needs CAMERA, a rate and values");
            f.camera = argv[++i];
            if (!tools::ParseInt(argv[++i], rate) || rate <= 0 || rate > 100000 || !ParseValues(argv[++i], f.values))
                return tools::UsageError(kTool, "--fov-track needs CAMERA, a rate above 0 and values like 60,45,60");
            f.keysPerSecond = uint32_t(rate);
            options.fovTracks.push_back(f);
        } else if (a == "--add-camera") {
            if (!hasValue) return tools::UsageError(kTool, "--add-camera needs a view: front, back, left, right, top, bottom or X,Y,Z");
            options.addCamera = make3px::AddedCamera{argv[++i], 60.0f};
        } else if (a == "--camera-fov") {
            if (!hasValue || !tools::ParseFloat(argv[++i], cameraFov) || !(cameraFov >= 1 && cameraFov <= 179))
                return tools::UsageError(kTool, "--camera-fov needs a full horizontal angle of 1 to 179 degrees");
        } else if (a == "--add-light") {
            options.addLight = true;
        } else if (!a.empty() && a[0] == '-') {
            return tools::UsageError(kTool, "unknown option " + a);
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) return tools::UsageError(kTool, "needs an INPUT scene and an OUTPUT.3PX file");
    if (options.addCamera) options.addCamera->fieldOfView = cameraFov;

    make3px::PxScene scene;
    std::vector<std::string> warnings;
    std::string error = make3px::ConvertScene(files[0], options, scene, &warnings);
    for (const std::string& w : warnings) tools::Warning(kTool, files[0] + ": " + w);
    std::vector<uint8_t> bytes;
    if (error.empty()) error = make3px::WritePx(scene, bytes);
    if (!error.empty()) return tools::Failure(kTool, files[0] + ": " + error);
    FILE* out = std::fopen(files[1].c_str(), "wb");
    const bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out && std::fclose(out) != 0) return tools::Failure(kTool, "cannot write " + files[1]);
    if (!written) return tools::Failure(kTool, "cannot write " + files[1]);
    std::printf("%s: %zu objects, %zu lights, %zu cameras, %zu tracks, %zu float tracks, %zu bytes\n", files[1].c_str(),
                scene.objects.size(), scene.lights.size(), scene.cameras.size(), scene.tracks.size(),
                scene.floatTracks.size(), bytes.size());
    if (scene.cameras.empty())
        tools::Warning(kTool, files[1] + " has no camera: a scene effect cannot draw it (--add-camera adds one)");
    return 0;
}
