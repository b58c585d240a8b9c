// --capture OUT --jobs N: the show's sound first (which also tells its length), then the
// pictures in N ranges of whole seconds by N processes of this program, then one join.
#include "shell/parallel_capture.h"

#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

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
                std::fprintf(stderr, "capture: cannot start a part\n");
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
                if (p->status != 0 && result == 0) {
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

}  // namespace

int RunParallelCapture(const CommandLine& cl) {
    const StopSignalScope stopSignals;
    const unsigned fps = static_cast<unsigned>(cl.fps);
    const bool video = CaptureKindOf(cl.capture) == CaptureKind::kVideo;
    // Pieces and the sound go to a folder beside the output, removed at the end.
    const fs::path out = fs::absolute(video ? fs::path(cl.capture) : fs::path(cl.capture).parent_path());
    const fs::path work = video ? fs::path(out.string() + ".parts.tmp") : out / ".parts.tmp";
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    if (ec) {
        std::fprintf(stderr, "capture: cannot make %s\n", work.c_str());
        return kExitFailure;
    }
    const std::vector<std::string> base = PartArguments(cl);

    // The sound of the show, drawing nothing: its length gives the ranges.
    std::vector<std::unique_ptr<Part>> sound;
    sound.push_back(std::make_unique<Part>());
    sound[0]->args = {"--capture", (work / "sound.wav").string()};
    if (cl.start > 0.0) sound[0]->args.insert(sound[0]->args.end(), {"--start", Seconds(cl.start)});
    if (cl.until >= 0.0) sound[0]->args.insert(sound[0]->args.end(), {"--until", Seconds(cl.until)});
    std::fprintf(stderr, "capture: the sound, and the length of the show\n");
    if (RunParts(sound, base, 1, cl.start, -1.0, fps) != 0 || sound[0]->frames == 0) {
        std::fprintf(stderr, "capture: the run for the sound failed\n");
        fs::remove_all(work, ec);
        return StopSignal() ? ExitStatusForSignal(StopSignal()) : kExitFailure;
    }
    const double end = sound[0]->demoTime + 1.0 / fps;  // just past the last frame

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
    std::vector<std::unique_ptr<Part>> parts;
    std::vector<std::string> pieces;
    for (size_t i = 0; i < cuts.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "part%03zu.mkv", i);
        const std::string target = video ? (work / name).string() : cl.capture;
        parts.push_back(std::make_unique<Part>());
        std::vector<std::string>& extra = parts.back()->args;
        extra = {"--capture", target};
        if (video) extra.push_back("--video-only");
        if (cuts[i] > 0.0) extra.insert(extra.end(), {"--start", Seconds(cuts[i])});
        if (i + 1 < cuts.size()) extra.insert(extra.end(), {"--until", Seconds(cuts[i + 1])});
        else if (cl.until >= 0.0) extra.insert(extra.end(), {"--until", Seconds(cl.until)});
        pieces.push_back(target);
    }
    std::fprintf(stderr, "capture: %zu parts, %zu at a time\n", parts.size(), std::min(jobs, parts.size()));
    int status = RunParts(parts, base, jobs, cl.start, end, fps) == 0 ? kExitShowEnded : kExitFailure;
    if (status == kExitShowEnded && video &&
        JoinPicturesAndSound(pieces, (work / "sound.wav").string(), cl.capture, (work / "pieces.txt").string()) != 0) {
        std::fprintf(stderr, "capture: ffmpeg could not join the parts into %s\n", cl.capture.c_str());
        status = kExitFailure;
    }
    fs::remove_all(work, ec);
    if (const int signal = StopSignal()) {
        std::fprintf(stderr, "zep01: stopped by %s\n", StopSignalName(signal));
        return ExitStatusForSignal(signal);
    }
    return status;
}

}  // namespace zep
