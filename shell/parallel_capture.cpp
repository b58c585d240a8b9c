// --capture OUT --jobs N: the show's sound first (which also tells its length), then the
// pictures in N ranges of whole seconds by N processes of this program, then one join.
#include "shell/parallel_capture.h"

#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "shell/capture_output.h"
#include "shell/capture_probe.h"
#include "shell/child_process.h"
#include "shell/command_line.h"
#include "shell/ffmpeg_commands.h"
#include "shell/program.h"
#include "shell/progress_bar.h"
#include "shell/stop_signals.h"

namespace zep {

namespace fs = std::filesystem;

namespace {

constexpr size_t kRangesPerJob = 3;

// A process of this program rendering one part, and what it has said of its progress.
struct Part {
    std::string what;               // as messages name it: "the part from 12 s to 18 s"
    std::vector<std::string> args;  // the options it runs with, besides everyone's
    ChildProcess process;
    std::string output;    // what it wrote on stdout, not yet read as lines
    uint64_t frames = 0;   // frames it has written
    double demoTime = -1;  // demo time of its last frame
    bool started = false;
    bool done = false;
    int status = -1;
};

// Reads the part's "progress FRAMES SECONDS" lines; false once its output has ended.
bool Listen(Part& part) {
    const bool open = part.process.ReadOutput(part.output);
    size_t end;
    while ((end = part.output.find('\n')) != std::string::npos) {
        unsigned long long frames = 0;
        double seconds = 0.0;
        if (std::sscanf(part.output.c_str(), "progress %llu %lf", &frames, &seconds) == 2) {
            part.frames = frames;
            part.demoTime = seconds;
        }
        part.output.erase(0, end + 1);
    }
    return open;
}

// The options every part is run with: this run's, less what each part sets itself, in
// the data folder this run has entered.
std::vector<std::string> PartArguments(const CommandLine& cl) {
    std::vector<std::string> args = {"/proc/self/exe"};
    const std::vector<std::string> kept =
        ArgumentsWithout(cl, {"--capture", "--jobs", "--start", "--until", "--data", "--progress-lines", "--warm-from"});
    args.insert(args.end(), kept.begin(), kept.end());
    std::error_code ec;
    args.insert(args.end(), {"--data", fs::current_path(ec).string(), "--progress-lines"});
    return args;
}

std::string Seconds(double t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", t);
    return text;
}

// Runs the parts, at most `jobs` at a time in their order, to their ends, with one
// progress line over all of them. 0 when every part ended well.
int RunParts(std::vector<std::unique_ptr<Part>>& parts, const std::vector<std::string>& base, size_t jobs,
             double from, double total, unsigned fps) {
    ProgressBar progress(total, from);
    int result = 0;
    bool stopping = false;
    for (;;) {
        size_t running = 0;
        for (auto& p : parts) running += p->started && !p->done;
        for (auto& p : parts) {
            if (running >= jobs || stopping || result != 0) break;
            if (p->started) continue;
            std::vector<std::string> args = base;
            args.insert(args.end(), p->args.begin(), p->args.end());
            p->started = true;
            if (p->process.Start(args, false, true) != 0) {
                std::fprintf(stderr, "capture: %s %s\n", p->what.c_str(), p->process.Failure().c_str());
                p->done = true;
                result = -1;
                break;
            }
            ++running;
        }
        std::vector<pollfd> fds;
        for (auto& p : parts)
            if (p->started && !p->done && p->process.OutputFd() >= 0) fds.push_back({p->process.OutputFd(), POLLIN, 0});
        if (fds.empty()) break;
        poll(fds.data(), fds.size(), 250);
        if (const int signal = StopSignal(); signal != 0 && !stopping) {
            // Each part is a capture of its own: it finishes what it has and ends.
            stopping = true;
            for (auto& p : parts) p->process.Signal(signal);
        }
        uint64_t frames = 0;
        for (auto& p : parts) {
            if (p->started && !p->done && !Listen(*p)) {
                p->done = true;
                p->status = p->process.Wait();
                if (p->status != 0 && result == 0 && !stopping) {
                    // A part's own messages, when it could say anything, came before this.
                    std::fprintf(stderr, "capture: %s %s\n", p->what.c_str(), p->process.Failure().c_str());
                    result = -1;
                    // One part failed: the others need not go on.
                    for (auto& other : parts) other->process.Signal(SIGTERM);
                }
            }
            frames += p->frames;
        }
        progress.Update(from + static_cast<double>(frames) / fps, frames);
    }
    uint64_t frames = 0;
    for (auto& p : parts) frames += p->frames;
    progress.Finish(from + static_cast<double>(frames) / fps, frames);
    return stopping ? -1 : result;
}

// The processors this process may run on.
int UsableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

// "the part from 12 s to 18 s (frames 720 to 1079)", or to the show's end.
std::string PartName(double from, double to, unsigned fps) {
    char text[96];
    if (to < 0.0) {
        std::snprintf(text, sizeof text, "the part from %s s to the end (from frame %.0f)", Seconds(from).c_str(),
                      std::ceil(from * fps));
    } else {
        std::snprintf(text, sizeof text, "the part from %s s to %s s (frames %.0f to %.0f)", Seconds(from).c_str(),
                      Seconds(to).c_str(), std::ceil(from * fps), std::ceil(to * fps) - 1);
    }
    return text;
}

// The frames of every part's folder into one folder; how many there are, or -1 with why.
long GatherFrames(const std::vector<std::string>& folders, const std::string& into, std::string* why) {
    long count = 0;
    std::error_code ec;
    for (const std::string& folder : folders) {
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->path().extension() != ".png") continue;
            if (std::rename(it->path().c_str(), (fs::path(into) / it->path().filename()).c_str()) != 0) {
                if (why) *why = "cannot move " + it->path().string() + ": " + std::strerror(errno);
                return -1;
            }
            ++count;
        }
        if (ec) {
            if (why) *why = folder + ": " + ec.message();
            return -1;
        }
    }
    return count;
}

}  // namespace

int RunParallelCapture(const CommandLine& cl) {
    const StopSignalScope stopSignals;
    const unsigned fps = static_cast<unsigned>(cl.fps);
    const bool video = CaptureKindOf(cl.capture) == CaptureKind::kVideo;
    // The output is this run's until it ends; pieces and the sound go to a work folder of
    // this run's own beside it.
    CaptureOutput output;
    std::string why;
    const std::string work = output.Claim(cl.capture, &why) == 0 ? output.TemporaryFolder("parts.tmp", &why) : "";
    if (work.empty()) {
        std::fprintf(stderr, "capture: %s\n", why.c_str());
        return kExitFailure;
    }
    const std::vector<std::string> base = PartArguments(cl);
    auto stopped = [&output]() {
        const int signal = StopSignal();
        std::fprintf(stderr, "zep01: stopped by %s; %s is left as it was\n", StopSignalName(signal),
                     output.Path().c_str());
        return ExitStatusForSignal(signal);
    };

    // The sound of the show, drawing nothing: its length gives the ranges.
    const std::string wav = (fs::path(work) / "sound.wav").string();
    std::vector<std::unique_ptr<Part>> sound;
    sound.push_back(std::make_unique<Part>());
    sound[0]->what = "the run for the sound";
    sound[0]->args = {"--capture", wav};
    if (cl.start > 0.0) sound[0]->args.insert(sound[0]->args.end(), {"--start", Seconds(cl.start)});
    if (cl.until >= 0.0) sound[0]->args.insert(sound[0]->args.end(), {"--until", Seconds(cl.until)});
    std::fprintf(stderr, "capture: the sound, and the length of the show\n");
    if (RunParts(sound, base, 1, cl.start, -1.0, fps) != 0 || sound[0]->frames == 0) {
        if (StopSignal()) return stopped();
        if (sound[0]->frames == 0 && sound[0]->status == 0) std::fprintf(stderr, "capture: the show has no frames\n");
        return kExitFailure;
    }
    const uint64_t showFrames = sound[0]->frames;
    const double end = sound[0]->demoTime + 1.0 / fps;  // just past the last frame

    // A video's sound is encoded while the parts draw, at the encoders' priority, so the
    // join copies it; it is stopped if the capture ends otherwise.
    ChildProcess soundEncoder;
    struct StopUnlessJoined {
        ChildProcess& encoder;
        ~StopUnlessJoined() {
            if (encoder.Running()) encoder.Signal(SIGTERM);
        }
    } stopSoundEncoder{soundEncoder};
    const std::string encodedSound = (fs::path(work) / ("sound" + fs::path(cl.capture).extension().string())).string();
    if (video) {
        soundEncoder.SetNice(kEncoderNice);
        if (soundEncoder.Start(WavEncodeCommand(wav, encodedSound), false, false, true) != 0) {
            std::fprintf(stderr, "capture: %s: ffmpeg, encoding the sound, %s\n", output.Path().c_str(),
                         soundEncoder.Failure().c_str());
            return kExitFailure;
        }
    }

    // Ranges of whole seconds, so that every piece begins a group of the encoding; a few
    // more ranges than processes, taken in turn, so that the dear parts of a show do not
    // keep one process going long after the others.
    const size_t jobs = static_cast<size_t>(cl.jobs);
    const size_t ranges = jobs * kRangesPerJob;
    std::vector<double> cuts = {cl.start};
    for (size_t i = 1; i < ranges; ++i) {
        const double cut = std::ceil(cl.start + (end - cl.start) * static_cast<double>(i) / static_cast<double>(ranges));
        if (cut > cuts.back() && cut < end) cuts.push_back(cut);
    }
    // Each part draws with its share of the processors (unless told). One rasteriser thread
    // does not overlap the part's own thread, so a share of two beats two parts of one.
    if (!std::getenv("LP_NUM_THREADS")) {
        const int share = std::max(1, UsableProcessors() / static_cast<int>(jobs));
        setenv("LP_NUM_THREADS", std::to_string(share).c_str(), 1);
    }
    // Video pieces, or a folder of frames for each part (its own output, claimed by it).
    std::vector<std::unique_ptr<Part>> parts;
    std::vector<std::string> pieces;
    for (size_t i = 0; i < cuts.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, video ? "part%03zu.mkv" : "part%03zu/", i);
        const std::string target = (fs::path(work) / name).string();
        parts.push_back(std::make_unique<Part>());
        const double to = i + 1 < cuts.size() ? cuts[i + 1] : cl.until;
        parts.back()->what = PartName(cuts[i], to, fps) + " (" + target + ")";
        std::vector<std::string>& extra = parts.back()->args;
        extra = {"--capture", target};
        if (video) extra.push_back("--video-only");
        if (cuts[i] > 0.0) extra.insert(extra.end(), {"--start", Seconds(cuts[i])});
        if (to >= 0.0) extra.insert(extra.end(), {"--until", Seconds(to)});
        pieces.push_back(target);
    }
    std::fprintf(stderr, "capture: %zu parts, %zu at a time\n", parts.size(), std::min(jobs, parts.size()));
    const bool rendered = RunParts(parts, base, jobs, cl.start, end, fps) == 0;
    if (StopSignal()) return stopped();
    if (!rendered) return kExitFailure;

    // The pieces must hold the show's frames, each where it belongs, before the join; what
    // the join wrote is read back too, and only then put in place.
    std::string result;
    if (video) {
        const std::string joined = output.Temporary("tmp." + fs::path(cl.capture).extension().string().substr(1));
        if (CheckPieces(pieces, -1, showFrames, &why) != 0) {
            std::fprintf(stderr, "capture: %s: the parts do not make the show: %s\n", output.Path().c_str(), why.c_str());
            return kExitFailure;
        }
        if (soundEncoder.Wait() != 0) {
            std::fprintf(stderr, "capture: %s: ffmpeg, encoding the sound, %s%s\n", output.Path().c_str(),
                         soundEncoder.Failure().c_str(), FfmpegSaid(soundEncoder).c_str());
            return kExitFailure;
        }
        if (JoinPicturesAndSound(pieces, encodedSound, joined, (fs::path(work) / "pieces.txt").string(), &why,
                                 true) != 0 ||
            CheckVideo(joined, showFrames, static_cast<double>(showFrames) / fps, fps, &why) != 0) {
            std::fprintf(stderr, "capture: %s: cannot join the parts: %s\n", output.Path().c_str(), why.c_str());
            return kExitFailure;
        }
        result = joined;
    } else {
        // Into a folder that held no frames they go straight; else beside it, then in place.
        if (output.HeldBefore()) {
            result = output.TemporaryFolder("tmp", &why);
        } else {
            std::error_code ec;
            fs::create_directories(output.Path(), ec);
            if (ec) why = "cannot make " + output.Path() + ": " + ec.message();
            else result = output.Path();
        }
        const long gathered = result.empty() ? -1 : GatherFrames(pieces, result, &why);
        if (gathered >= 0 && static_cast<uint64_t>(gathered) != showFrames)
            why = "the parts wrote " + std::to_string(gathered) + " of the show's " + std::to_string(showFrames) +
                  " frames";
        if (gathered < 0 || static_cast<uint64_t>(gathered) != showFrames) {
            std::fprintf(stderr, "capture: %s: %s\n", output.Path().c_str(), why.c_str());
            return kExitFailure;
        }
    }
    if (result != output.Path() && output.Commit(result, &why) != 0) {
        std::fprintf(stderr, "capture: %s: %s\n", output.Path().c_str(), why.c_str());
        return kExitFailure;
    }
    return kExitShowEnded;
}

}  // namespace zep
