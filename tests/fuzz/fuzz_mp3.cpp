// Fuzzes the MP3 stream loader: load, decode, seek to the middle and past the end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/stream_channel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<int16_t> buffer(1024 * 2);
    zep::audio::StreamChannel stream;
    if (stream.Load(data, size) != 0) return 0;
    stream.Decode(buffer.data(), 1024);
    stream.SeekFrame(stream.Format().lengthFrames / 2);
    stream.Decode(buffer.data(), 1024);
    stream.SeekFrame(stream.Format().lengthFrames + 1);
    stream.Decode(buffer.data(), 1024);
    return 0;
}
