// Capture outputs: numbered PNG frames, or a video made by ffmpeg with the mixed music.
#include "shell/frame_sink.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <vector>

#include "shell/child_process.h"
#include "shell/png_file.h"

namespace zep {

namespace {

void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

class PngFolderSink : public FrameSink {
public:
    explicit PngFolderSink(std::string folder) : folder_(std::move(folder)) {}
    int WriteFrame(uint32_t width, uint32_t height, const uint32_t* argb) override {
        if (count_ == 0) {
            std::error_code ec;
            std::filesystem::create_directories(folder_, ec);
        }
        char name[32];
        std::snprintf(name, sizeof name, "frame%05llu.png", static_cast<unsigned long long>(first_ + count_));
        const std::string path = (std::filesystem::path(folder_) / name).string();
        if (WritePngFile(path.c_str(), width, height, argb) != 0) {
            std::fprintf(stderr, "capture: cannot write %s\n", path.c_str());
            return -1;
        }
        ++count_;
        return 0;
    }
    int WriteAudio(const int16_t*, size_t) override { return 0; }
    int Finish() override { return 0; }
    uint64_t FramesWritten() const override { return count_; }
    void NumberFrom(uint64_t first) override { first_ = first - count_; }

private:
    std::string folder_;
    uint64_t first_ = 0;
    uint64_t count_ = 0;
};

// ffmpeg reads a name beginning with '-' as an option and "proto:..." as a protocol; the
// file: prefix makes any user-given name a plain file.
std::string FileUrl(const std::string& path) { return "file:" + path; }

bool EndsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// Pictures go to ffmpeg's input as raw frames while they come; the sound is kept in a
// WAV file beside the output and joined with the pictures when the run ends.
class VideoSink : public FrameSink {
public:
    VideoSink(std::string out, int fps) : out_(std::move(out)), fps_(fps) {
        webm_ = EndsWith(out_, ".webm");
        videoTemp_ = out_ + (webm_ ? ".video.tmp.webm" : ".video.tmp.mkv");
        audioTemp_ = out_ + ".audio.tmp.wav";
    }
    ~VideoSink() override {
        if (!finished_) Finish();
    }

    int WriteFrame(uint32_t width, uint32_t height, const uint32_t* argb) override {
        if (failed_) return -1;
        if (count_ == 0 && Begin(width, height) != 0) return Fail("cannot start ffmpeg");
        if (width != width_ || height != height_) return Fail("frame size changed");
        // Little-endian ARGB words are the bytes B, G, R, A.
        if (encoder_.Write(argb, static_cast<size_t>(width) * height * 4) != 0) return Fail("ffmpeg stopped");
        ++count_;
        return 0;
    }

    int WriteAudio(const int16_t* samples, size_t frames) override {
        if (failed_ || !wav_) return failed_ ? -1 : 0;
        if (std::fwrite(samples, 4, frames, wav_) != frames) return Fail("cannot write the sound");
        audioFrames_ += frames;
        return 0;
    }

    int Finish() override {
        if (finished_) return failed_ ? -1 : 0;
        finished_ = true;
        int result = failed_ ? -1 : 0;
        if (wav_) {
            std::fseek(wav_, 0, SEEK_SET);
            WriteWavHeader(wav_, audioFrames_ > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(audioFrames_));
            std::fclose(wav_);
            wav_ = nullptr;
        }
        if (encoder_.Wait() != 0 && count_ > 0) {
            std::fprintf(stderr, "capture: ffmpeg could not encode the pictures\n");
            result = -1;
        }
        if (result == 0 && count_ > 0) {
            std::vector<std::string> mux = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error",
                                            "-i", FileUrl(videoTemp_), "-i", FileUrl(audioTemp_), "-map", "0:v:0", "-map", "1:a:0",
                                            "-c:v", "copy", "-c:a", webm_ ? "libopus" : "aac", "-b:a", "192k",
                                            FileUrl(out_)};
            if (RunProgramAndWait(mux) != 0) {
                std::fprintf(stderr, "capture: ffmpeg could not join pictures and sound into %s\n", out_.c_str());
                result = -1;
            }
        }
        std::error_code ec;
        std::filesystem::remove(videoTemp_, ec);
        std::filesystem::remove(audioTemp_, ec);
        return result;
    }

    uint64_t FramesWritten() const override { return count_; }

private:
    int Begin(uint32_t width, uint32_t height) {
        width_ = width;
        height_ = height;
        const std::filesystem::path parent = std::filesystem::path(out_).parent_path();
        std::error_code ec;
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        wav_ = std::fopen(audioTemp_.c_str(), "wb");
        if (!wav_ || WriteWavHeader(wav_, 0) != 0) return -1;
        char size[32], rate[16];
        std::snprintf(size, sizeof size, "%ux%u", width, height);
        std::snprintf(rate, sizeof rate, "%d", fps_);
        std::vector<std::string> args = {"ffmpeg", "-y", "-loglevel", "error", "-f", "rawvideo",
                                         "-pix_fmt", "bgra", "-s", size, "-r", rate, "-i", "-"};
        if (webm_) {
            args.insert(args.end(), {"-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "32", "-deadline", "realtime",
                                     "-cpu-used", "8"});
        } else {
            args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "20"});
        }
        args.insert(args.end(), {"-pix_fmt", "yuv420p", FileUrl(videoTemp_)});
        return encoder_.Start(args, true);
    }

    int Fail(const char* why) {
        if (!failed_) std::fprintf(stderr, "capture: %s (%s)\n", why, out_.c_str());
        failed_ = true;
        return -1;
    }

    std::string out_, videoTemp_, audioTemp_;
    int fps_;
    bool webm_ = false;
    ChildProcess encoder_;
    std::FILE* wav_ = nullptr;
    uint32_t width_ = 0, height_ = 0;
    uint64_t count_ = 0;
    uint64_t audioFrames_ = 0;
    bool failed_ = false;
    bool finished_ = false;
};

}  // namespace

int WriteWavHeader(std::FILE* file, uint32_t sampleFrames) {
    uint8_t h[44];
    // Sizes past what the 32-bit fields hold (over six hours) are written as the largest.
    const uint64_t bytes = static_cast<uint64_t>(sampleFrames) * 4;
    const uint32_t dataBytes = bytes > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : static_cast<uint32_t>(bytes);
    std::memcpy(h, "RIFF", 4);
    PutLe32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLe32(h + 16, 16);
    PutLe16(h + 20, 1);  // PCM
    PutLe16(h + 22, 2);
    PutLe32(h + 24, 44100);
    PutLe32(h + 28, 44100 * 4);
    PutLe16(h + 32, 4);
    PutLe16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    PutLe32(h + 40, dataBytes);
    return std::fwrite(h, sizeof h, 1, file) == 1 ? 0 : -1;
}

std::unique_ptr<FrameSink> MakePngFolderSink(const std::string& folder) {
    return std::make_unique<PngFolderSink>(folder);
}

std::unique_ptr<FrameSink> MakeVideoSink(const std::string& out, int fps) {
    return std::make_unique<VideoSink>(out, fps);
}

}  // namespace zep
