// zep01-inspect mp3 FILE: the format and decoded length of an MP3 file, as JSON.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/audio/stream_channel.h"
#include "tools/inspect/inspect_command.h"
#include "tools/inspect/inspect_text.h"

namespace {

using Json = nlohmann::ordered_json;

// Decodes an MP3 file from memory to its end and prints its format and decoded size as JSON. The
// size comes from counting the frames that decoding delivers, not from the file's headers.
int Fail(const std::string& message) { return zep::inspect::PrintRefusal(message); }

int Run(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: zep01-inspect mp3 FILE\n");
        return 2;
    }
    std::ifstream in(args[0], std::ios::binary);
    if (!in) return Fail("cannot open " + args[0]);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    zep::audio::StreamChannel stream;
    if (stream.Load(bytes.data(), bytes.size()) != 0) return Fail("not an MP3 stream the demo plays: " + args[0]);
    const zep::audio::StreamFormat format = stream.Format();
    // Decode the whole stream: the length is what playback actually yields.
    std::vector<int16_t> buffer(4096 * 2);
    // Counts frames, not samples or bytes; the loop below ends at the first call that delivers
    // none.
    uint64_t frames = 0;
    while (const size_t got = stream.Decode(buffer.data(), 4096)) frames += got;
    // Widened to 64 bits so the products below can't wrap at 32. At 44100 Hz and 4 bytes per
    // frame, one second is 176400 bytes.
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

// Registers the command during static initialization, before main looks it up.
zep::inspect::InspectCommand cmd("mp3", "FILE", Run);

}  // namespace
