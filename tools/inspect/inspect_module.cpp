// zep01-inspect module FILE: every (order, row) a module reports when played once, as JSON.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/audio/audio_format.h"
#include "platform/audio/module_channel.h"
#include "tools/inspect/inspect_command.h"
#include "tools/inspect/inspect_text.h"

namespace {

using Json = nlohmann::ordered_json;

// Songs end by themselves when not looping; this only bounds a pathological one.
constexpr size_t kMaxFrames = size_t{3} * 60 * 60 * zep::audio::kMixRate;

// Plays a module once without any sound output and prints each position it reports as an [order,
// row] pair. Rendering drives the song, the row callback appends to a JSON array, and the rendered
// samples are thrown away.
int Fail(const std::string& message) { return zep::inspect::PrintRefusal(message); }

// The user pointer is the JSON array given to SetRowCallback, which has to stay alive while the
// module renders.
void Collect(uint32_t position, void* user) {
    static_cast<Json*>(user)->push_back(Json::array({zep::audio::PositionOrder(position), zep::audio::PositionRow(position)}));
}

int Run(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: zep01-inspect module FILE\n");
        return 2;
    }
    std::ifstream in(args[0], std::ios::binary);
    if (!in) return Fail("cannot open " + args[0]);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    zep::audio::ModuleChannel module;
    if (module.Load(bytes.data(), bytes.size()) != 0) return Fail("not a module the demo plays: " + args[0]);
    Json positions = Json::array();
    // Installed before playback is positioned, so rows reported from that point on are collected.
    module.SetRowCallback(Collect, &positions);
    if (module.SetPosition(0, 0, false) != 0) return Fail("not a module the demo plays: " + args[0]);
    // Room for 4096 frames of two samples each; Render counts in frames.
    std::vector<int16_t> buffer(4096 * 2);
    for (size_t done = 0; done < kMaxFrames;) {
        const size_t got = module.Render(buffer.data(), 4096);
        done += got;
        // A short block means the song has ended. Otherwise the loop stops after three hours'
        // worth of frames.
        if (got < 4096) break;
    }
    Json j;
    j["ok"] = true;
    j["positions"] = positions;
    std::puts(j.dump().c_str());
    return 0;
}

zep::inspect::InspectCommand cmd("module", "FILE", Run);

}  // namespace
