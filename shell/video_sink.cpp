// Video outputs: a capture encoded by ffmpeg as it runs, and a video joined from pieces
// rendered apart. What ffmpeg wrote is read back and counted before it is put in place.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "shell/capture_probe.h"
#include "shell/child_process.h"
#include "shell/ffmpeg_commands.h"
#include "shell/frame_sink.h"
#include "shell/sink_ending.h"

namespace zep {

namespace fs = std::filesystem;

namespace {

// Pictures go to one ffmpeg's input as raw frames while they come, the sound to another's,
// each encoded beside the output as the run goes; when it ends the two are put together,
// both copied. The encoders run at a lower priority than the drawing: when the processors
// are short they wait, not the rasteriser. What ffmpeg wrote is read back and counted
// before the output is put in place.
class VideoSink : public FrameSink {
public:
    VideoSink(int fps, bool withSound, int qp) : fps_(fps), withSound_(withSound), qp_(qp) {}
    ~VideoSink() override {
        if (!finished_) Finish(CaptureEnd::kFailed);
    }

    int Open(const std::string& out) {
        if (ClaimOutput(output_, out) != 0) return -1;
        const std::string extension = OutputExtension(out);
        outTemp_ = output_.Temporary("tmp." + extension);
        videoTemp_ = withSound_ ? output_.Temporary(IsWebm(out) ? "video.tmp.webm" : "video.tmp.mkv") : outTemp_;
        // The sound in the output's own container, so that copying it keeps its timing.
        audioTemp_ = withSound_ ? output_.Temporary("audio.tmp." + extension) : std::string();
        return 0;
    }

    int WriteFrame(uint32_t width, uint32_t height, const uint32_t* argb) override {
        if (failed_ || encoderGone_) return -1;
        if (count_ == 0 && Begin(width, height) != 0) return -1;
        if (width != width_ || height != height_) return Fail("the frame size changed");
        // Little-endian ARGB words are the bytes B, G, R, A.
        if (encoder_.Write(argb, static_cast<size_t>(width) * height * 4) != 0) {
            // ffmpeg has gone: how it ended, and what it said, is told when it is reaped.
            encoderGone_ = true;
            return -1;
        }
        ++count_;
        return 0;
    }

    int WriteAudio(const int16_t* samples, size_t frames) override {
        if (failed_ || soundGone_ || !soundEncoder_.Running()) return failed_ || soundGone_ ? -1 : 0;
        if (soundEncoder_.Write(samples, frames * 4) != 0) {
            soundGone_ = true;
            return -1;
        }
        soundFrames_ += frames;
        return 0;
    }

    int Finish(CaptureEnd end) override {
        if (finished_) return failed_ ? -1 : 0;
        finished_ = true;
        const double soundSeconds = static_cast<double>(soundFrames_) / kCaptureSampleRate;
        if ((soundEncoder_.Running() || soundGone_) && soundEncoder_.Wait() != 0)
            Fail(("ffmpeg, encoding the sound, " + soundEncoder_.Failure() + FfmpegSaid(soundEncoder_)).c_str());
        if (encoder_.Running() || encoderGone_) {
            const int status = encoder_.Wait();
            if (status != 0) {
                Fail(("ffmpeg " + encoder_.Failure() + FfmpegSaid(encoder_)).c_str());
            } else if (count_ > 0 && !failed_ && end != CaptureEnd::kFailed) {
                std::string why;
                if (CheckVideo(videoTemp_, count_, -1.0, static_cast<unsigned>(fps_), &why) != 0)
                    Fail(("ffmpeg wrote less than it was sent: " + why + FfmpegSaid(encoder_)).c_str());
            }
        }
        if (withSound_ && count_ > 0 && !failed_ && end != CaptureEnd::kFailed) {
            std::string why;
            if (JoinPicturesAndSound({videoTemp_}, audioTemp_, outTemp_, "", &why, true) != 0)
                Fail(("cannot join pictures and sound: " + why).c_str());
            else if (CheckVideo(outTemp_, count_, soundSeconds, static_cast<unsigned>(fps_), &why) != 0)
                Fail(("the joined file is short: " + why).c_str());
        }
        return Conclude(output_, outTemp_, failed_, end, count_);
    }

    uint64_t FramesWritten() const override { return count_; }
    void NumberFrom(uint64_t first) override { first_ = first - count_; }

private:
    int Begin(uint32_t width, uint32_t height) {
        width_ = width;
        height_ = height;
        encoder_.SetNice(kEncoderNice);
        soundEncoder_.SetNice(kEncoderNice);
        if (withSound_ && soundEncoder_.Start(SoundEncodeCommand(audioTemp_), true, false, true) != 0)
            return Fail(("ffmpeg " + soundEncoder_.Failure()).c_str());
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const std::string mark = withSound_ ? std::string() : PieceMark(first_);
        const int qp = qp_ >= 0 ? qp_ : DefaultQuantiser(width, height);
        if (encoder_.Start(EncodeCommand(size, fps_, videoTemp_, qp, mark), true, false, true) != 0)
            return Fail(("ffmpeg " + encoder_.Failure()).c_str());
        return 0;
    }

    // ffmpeg's own last words, when it said anything.
    int Fail(const char* why) {
        if (!failed_) std::fprintf(stderr, "capture: %s: %s\n", output_.Path().c_str(), why);
        failed_ = true;
        return -1;
    }

    CaptureOutput output_;
    std::string outTemp_, videoTemp_, audioTemp_;
    int fps_;
    bool withSound_;
    int qp_;
    ChildProcess encoder_;
    ChildProcess soundEncoder_;
    uint64_t soundFrames_ = 0;  // sample frames sent to the sound's encoder
    uint32_t width_ = 0, height_ = 0;
    uint64_t first_ = 0;
    uint64_t count_ = 0;
    bool failed_ = false;
    bool encoderGone_ = false;
    bool soundGone_ = false;
    bool finished_ = false;
};

// The sound of the run into a WAV file beside out, then joined with the pieces once each
// piece's frames are found where the show needs them.
class JoinSink : public FrameSink {
public:
    JoinSink(std::string folder, int fps) : folder_(std::move(folder)), fps_(fps) {}

    int Open(const std::string& out) {
        if (ClaimOutput(output_, out) != 0) return -1;
        outTemp_ = output_.Temporary("tmp." + OutputExtension(out));
        wavTemp_ = output_.Temporary("audio.tmp.wav");
        listTemp_ = output_.Temporary("pieces.tmp.txt");
        return 0;
    }
    int WriteFrame(uint32_t, uint32_t, const uint32_t*) override { return 0; }
    int WriteAudio(const int16_t* samples, size_t frames) override {
        if (failed_) return -1;
        if (AppendSound(wav_, wavTemp_, samples, frames) != 0) return Fail("cannot write the sound: " + wav_.Problem());
        ++count_;
        return 0;
    }
    int Finish(CaptureEnd end) override {
        if (finished_) return failed_ ? -1 : 0;
        finished_ = true;
        if (wav_.IsOpen() && wav_.Close() != 0) Fail("cannot write the sound: " + wav_.Problem());
        // A join cut short has nothing whole to give.
        if (end == CaptureEnd::kStopped && !failed_) {
            std::fprintf(stderr, "capture: stopped: %s is left as it was\n", output_.Path().c_str());
            end = CaptureEnd::kFailed;
        }
        if (!failed_ && end == CaptureEnd::kWhole && count_ > 0) Join();
        return Conclude(output_, outTemp_, failed_, end, count_);
    }
    uint64_t FramesWritten() const override { return count_; }
    void NumberFrom(uint64_t first) override { first_ = first - count_; }
    bool SoundOnly() const override { return true; }

private:
    void Join() {
        std::vector<std::string> pieces;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder_, ec)) {
            const std::string extension = e.path().extension().string();
            if (e.is_regular_file() && (extension == ".mkv" || extension == ".mp4"))
                pieces.push_back(fs::absolute(e.path()).string());
        }
        std::sort(pieces.begin(), pieces.end());
        if (pieces.empty()) {
            Fail("no .mkv or .mp4 pieces in " + folder_ + " to join");
            return;
        }
        std::string why;
        if (CheckPieces(pieces, static_cast<int64_t>(first_), count_, &why) != 0) {
            Fail("the pieces in " + folder_ + " do not make the show: " + why);
        } else if (JoinPicturesAndSound(pieces, wavTemp_, outTemp_, listTemp_, &why) != 0) {
            Fail("cannot join the pieces in " + folder_ + " and the sound: " + why);
        } else if (CheckVideo(outTemp_, count_, static_cast<double>(wav_.Frames()) / kCaptureSampleRate,
                              static_cast<unsigned>(fps_), &why) != 0) {
            Fail("the joined file is short: " + why);
        }
    }

    int Fail(const std::string& why) {
        if (!failed_) std::fprintf(stderr, "capture: %s: %s\n", output_.Path().c_str(), why.c_str());
        failed_ = true;
        return -1;
    }

    CaptureOutput output_;
    std::string folder_;
    int fps_;
    std::string outTemp_, wavTemp_, listTemp_;
    WavWriter wav_;
    uint64_t first_ = 0;
    uint64_t count_ = 0;
    bool failed_ = false;
    bool finished_ = false;
};

}  // namespace

std::unique_ptr<FrameSink> MakeVideoSink(const std::string& out, int fps, bool withSound, int qp) {
    return Opened(std::make_unique<VideoSink>(fps, withSound, qp), out);
}

std::unique_ptr<FrameSink> MakeJoinSink(const std::string& out, const std::string& piecesFolder, int fps) {
    return Opened(std::make_unique<JoinSink>(piecesFolder, fps), out);
}

}  // namespace zep
