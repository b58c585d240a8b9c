// zep01-inspect mp3 FILE: the format and decoded length of an MP3 file, as JSON.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/audio/stream_channel.h"
#include "tools/inspect/inspect_command.h"

namespace {

using Json = nlohmann::ordered_json;

int Fail() {
    std::puts(Json{{"ok", false}}.dump().c_str());
    return 1;
}

int Run(const std::vector<std::string>& args) {
    if (args.size() != 1) return Fail();
    std::ifstream in(args[0], std::ios::binary);
    if (!in) return Fail();
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    zep::audio::StreamChannel stream;
    if (stream.Load(bytes.data(), bytes.size()) != 0) return Fail();
    const zep::audio::StreamFormat format = stream.Format();
    // Decode the whole stream: the length is what playback actually yields.
    std::vector<int16_t> buffer(4096 * 2);
    uint64_t frames = 0;
    while (const size_t got = stream.Decode(buffer.data(), 4096)) frames += got;
    const uint64_t frameBytes = static_cast<uint64_t>(format.BytesPerFrame());
    Json j;
    j["ok"] = true;
    j["sampleRate"] = format.sampleRate;
    j["channels"] = format.channels;
    j["bitsPerSample"] = format.bitsPerSample;
    j["bytesPerSecond"] = static_cast<uint64_t>(format.sampleRate) * frameBytes;
    j["lengthBytes"] = frames * frameBytes;
    std::puts(j.dump().c_str());
    return 0;
}

zep::inspect::InspectCommand cmd("mp3", "FILE", Run);

}  // namespace
