// ffmpeg command lines, built as argument lists and run without a shell.
#include "shell/ffmpeg_commands.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "shell/capture_output.h"
#include "shell/child_process.h"

namespace zep {

std::string FileUrl(const std::string& path) { return "file:" + path; }

bool IsWebm(const std::string& out) {
    const size_t n = std::strlen(".webm");
    return out.size() >= n && strcasecmp(out.c_str() + out.size() - n, ".webm") == 0;
}

int DefaultQuantiser(uint32_t width, uint32_t height) { return width > 640 || height > 480 ? 18 : 23; }

std::vector<std::string> EncodeCommand(const std::string& size, int fps, const std::string& out, int qp,
                                       const std::string& mark) {
    const std::string rate = std::to_string(fps);
    std::vector<std::string> args = {"ffmpeg", "-y", "-loglevel", "error", "-f", "rawvideo",
                                     "-pix_fmt", "bgra", "-s", size, "-r", rate, "-i", "-"};
    if (IsWebm(out)) {
        args.insert(args.end(), {"-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "32", "-deadline", "realtime",
                                 "-cpu-used", "8"});
    } else {
        // A constant quantiser (no rate control carried between frames), a key frame every
        // second and nowhere else, closed groups, and always as many threads (their number
        // bounds the motion search, and so changes the stream).
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-qp", std::to_string(qp), "-g", rate, "-keyint_min",
                                 rate, "-sc_threshold", "0", "-x264-params", "open-gop=0", "-threads", "4"});
    }
    if (!mark.empty()) args.insert(args.end(), {"-metadata", "comment=" + mark});
    args.insert(args.end(), {"-pix_fmt", "yuv420p", FileUrl(out)});
    return args;
}

namespace {

// The sound of every capture: AAC (Opus for .webm) at 192 kb/s.
std::vector<std::string> SoundCodec(const std::string& out) {
    return {"-c:a", IsWebm(out) ? "libopus" : "aac", "-b:a", "192k"};
}

// The command that encodes the sound read as `input` says into out.
std::vector<std::string> SoundCommand(std::vector<std::string> input, const std::string& out) {
    std::vector<std::string> args = {"ffmpeg", "-y", "-loglevel", "error"};
    args.insert(args.end(), input.begin(), input.end());
    const std::vector<std::string> codec = SoundCodec(out);
    args.insert(args.end(), codec.begin(), codec.end());
    args.push_back(FileUrl(out));
    return args;
}

}  // namespace

std::vector<std::string> SoundEncodeCommand(const std::string& out) {
    return SoundCommand({"-f", "s16le", "-ar", "44100", "-ac", "2", "-i", "-"}, out);
}

std::vector<std::string> WavEncodeCommand(const std::string& wav, const std::string& out) {
    return SoundCommand({"-nostdin", "-i", FileUrl(wav)}, out);
}

std::string FfmpegSaid(const ChildProcess& ffmpeg) {
    const std::string lines = ffmpeg.ErrorLines(2);
    return lines.empty() ? std::string() : " (ffmpeg: " + lines + ")";
}

int JoinPicturesAndSound(const std::vector<std::string>& pieces, const std::string& sound, const std::string& out,
                         const std::string& listFile, std::string* problem, bool soundEncoded) {
    if (pieces.empty()) return -1;
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
    if (pieces.size() == 1) {
        args.insert(args.end(), {"-i", FileUrl(pieces[0])});
    } else {
        std::string list;
        for (const std::string& piece : pieces) {
            // The list's quoting: a quote ends the string, so it is written as '\''.
            std::string quoted;
            for (char c : piece) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
            list += "file '" + quoted + "'\n";
        }
        std::string why;
        if (WriteWholeFile(listFile, list.data(), list.size(), &why) != 0) {
            if (problem) *problem = "cannot write " + listFile + ": " + why;
            return -1;
        }
        args.insert(args.end(), {"-f", "concat", "-safe", "0", "-i", FileUrl(listFile)});
    }
    // The pieces' marks say where each began; the whole show carries none.
    args.insert(args.end(), {"-i", FileUrl(sound), "-map", "0:v:0", "-map", "1:a:0", "-map_metadata", "-1", "-c:v", "copy"});
    const std::vector<std::string> codec = soundEncoded ? std::vector<std::string>{"-c:a", "copy"} : SoundCodec(out);
    args.insert(args.end(), codec.begin(), codec.end());
    args.push_back(FileUrl(out));
    return RunProgramAndWait(args, nullptr, problem) == 0 ? 0 : -1;
}

}  // namespace zep
