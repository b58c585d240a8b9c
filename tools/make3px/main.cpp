// make3px: converts glTF 2.0, OBJ and the other formats assimp reads into .3PX scenes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/make3px/px_writer.h"
#include "tools/make3px/scene_converter.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: make3px [--rate KEYS_PER_SECOND] [--animation N]\n"
                 "               [--fov-track CAMERA RATE V0,V1,...]... INPUT OUTPUT.3PX\n"
                 "Converts a scene (glTF 2.0, OBJ, ... through assimp) into a .3PX file.\n"
                 "  --rate       key rate of the resampled animation tracks (default 30)\n"
                 "  --animation  which animation of the source to resample (default 0)\n"
                 "  --fov-track  a field-of-view track (degrees, full horizontal) for CAMERA\n");
}

bool ParseValues(const char* text, std::vector<float>& out) {
    std::string s = text;
    size_t at = 0;
    while (at <= s.size()) {
        const size_t comma = s.find(',', at);
        const std::string item = s.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        char* end = nullptr;
        const float v = std::strtof(item.c_str(), &end);
        if (item.empty() || *end != '\0') return false;
        out.push_back(v);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return !out.empty();
}

}  // namespace

int main(int argc, char** argv) {
    zep::make3px::ConvertOptions options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rate" && i + 1 < argc) {
            options.keysPerSecond = std::strtof(argv[++i], nullptr);
        } else if (a == "--animation" && i + 1 < argc) {
            options.animation = std::atoi(argv[++i]);
        } else if (a == "--fov-track" && i + 3 < argc) {
            zep::make3px::FovTrackOption f;
            f.camera = argv[++i];
            const long rate = std::strtol(argv[++i], nullptr, 10);
            if (rate <= 0 || !ParseValues(argv[++i], f.values)) {
                std::fprintf(stderr, "make3px: --fov-track needs CAMERA, a rate above 0 and values like 60,45,60\n");
                return 2;
            }
            f.keysPerSecond = uint32_t(rate);
            options.fovTracks.push_back(f);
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
    if (files.size() != 2) {
        Usage();
        return 2;
    }
    zep::make3px::PxScene scene;
    std::string error = zep::make3px::ConvertScene(files[0], options, scene);
    std::vector<uint8_t> bytes;
    if (error.empty()) error = zep::make3px::WritePx(scene, bytes);
    if (!error.empty()) {
        std::fprintf(stderr, "make3px: %s: %s\n", files[0].c_str(), error.c_str());
        return 1;
    }
    FILE* out = std::fopen(files[1].c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "make3px: cannot write %s\n", files[1].c_str());
        return 1;
    }
    std::printf("%s: %zu objects, %zu lights, %zu cameras, %zu tracks, %zu float tracks, %zu bytes\n", files[1].c_str(),
                scene.objects.size(), scene.lights.size(), scene.cameras.size(), scene.tracks.size(),
                scene.floatTracks.size(), bytes.size());
    return 0;
}
