// zep01-musicgen: writes the show's tracker module and, optionally, renders it to WAV.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/audio_format.h"
#include "platform/audio/module_channel.h"
#include "tools/cli/tool_cli.h"
#include "tools/musicgen/composition.h"

namespace {

// A failed open leaves the stream in a failed state and the write then does nothing, so the single
// test at the end covers both.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

void PutU32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// Renders the module once, without looping, at 44100 Hz stereo 16-bit.
bool Render(const std::vector<uint8_t>& module, const std::string& path, double* seconds) {
    zep::audio::ModuleChannel channel;
    if (channel.Load(module.data(), module.size()) != 0 || channel.SetPosition(0, 0, false) != 0) return false;
    std::vector<int16_t> pcm;
    std::vector<int16_t> buffer(4096 * 2);
    // Render counts stereo frames, hence got * 2 samples. A short count marks the end of the song;
    // if the length is an exact multiple of 4096, one more call returning 0 ends the loop.
    for (;;) {
        const size_t got = channel.Render(buffer.data(), 4096);
        pcm.insert(pcm.end(), buffer.begin(), buffer.begin() + static_cast<long>(got * 2));
        if (got < 4096) break;
    }
    *seconds = static_cast<double>(pcm.size() / 2) / zep::audio::kMixRate;
    // Ten channels leave the tracker's mix quiet: bring the peak to -1 dBFS.
    int peak = 1;
    // Starting at 1 keeps a silent render from dividing by zero. The sample is widened first
    // because -32768 has no positive 16-bit counterpart.
    for (int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    // 0.891 is -1 dB as a factor. A peak of 16384 gives a gain of about 1.78; a peak above the
    // target is turned down instead.
    const double gain = 0.891 * 32767.0 / peak;
    for (int16_t& s : pcm) s = static_cast<int16_t>(std::lround(std::clamp(s * gain, -32768.0, 32767.0)));
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    std::vector<uint8_t> wav;
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data chunk's header make 36.
    PutU32(wav, 36 + dataBytes);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(wav, 16);
    PutU16(wav, 1);
    PutU16(wav, 2);
    PutU32(wav, zep::audio::kMixRate);
    // Bytes per second: two channels of two bytes make a 4-byte frame, the block size written
    // next.
    PutU32(wav, zep::audio::kMixRate * 4);
    PutU16(wav, 4);
    PutU16(wav, 16);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    PutU32(wav, dataBytes);
    // Samples are copied as they lie in memory, so the host must be little-endian to match WAV.
    const auto* raw = reinterpret_cast<const uint8_t*>(pcm.data());
    wav.insert(wav.end(), raw, raw + dataBytes);
    return WriteFile(path, wav);
}

}  // namespace

constexpr const char* kTool = "zep01-musicgen";
constexpr const char* kUsage =
    "usage: zep01-musicgen OUT.xm [OUT.wav]\n"
    "Composes the show's music as a tracker module (OUT.xm) and, given OUT.wav, renders it\n"
    "once at 44100 Hz stereo (tools/musicgen/make-music turns that into data/zep01.mp3).\n"
    "  --help, --version\n"
    "Exit status: 0 written, 1 a file cannot be written, 2 bad command line.\n";

int main(int argc, char** argv) {
    using namespace zep;
    std::vector<std::string> files;
    const int answered = tools::ReadFileArguments(kTool, argc, argv, kUsage, files);
    // Zero or more is a final exit status; a negative value means carry on with the collected
    // files.
    if (answered >= 0) return answered;
    if (files.empty() || files.size() > 2) return tools::UsageError(kTool, "needs OUT.xm and optionally OUT.wav");
    const std::vector<uint8_t> module = zep::modwriter::WriteXm(zep::musicgen::ComposeSong());
    // An empty module means WriteXm refused the song; it is reported like a failed write, and no
    // file is touched.
    if (module.empty() || !WriteFile(files[0], module)) return tools::Failure(kTool, "cannot write " + files[0]);
    std::printf("%s: %zu bytes, %d BPM, speed %d (%.2f s a row, %.2f s an order)\n", files[0].c_str(), module.size(),
                zep::musicgen::kTempo, zep::musicgen::kSpeed, zep::musicgen::kRowSeconds,
                zep::musicgen::OrderSeconds(1));
    for (const zep::musicgen::Section& s : zep::musicgen::Sections())
        std::printf("  order %2d  %7.2f s  %s\n", s.firstOrder, zep::musicgen::OrderSeconds(s.firstOrder), s.name.c_str());
    // Renders from the bytes in memory, not from the file just written. If it fails, the XM stays
    // on disk.
    if (files.size() == 2) {
        double seconds = 0.0;
        if (!Render(module, files[1], &seconds)) return tools::Failure(kTool, "cannot render " + files[1]);
        std::printf("%s: %.2f s\n", files[1].c_str(), seconds);
    }
    return 0;
}
