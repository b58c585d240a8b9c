// A drawing process: spawned with pipes on stdin, stdout and stderr, read by two threads.
#include "shell/live_child.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

extern char** environ;

namespace zep {

namespace {
// Frames the shower has not taken yet; older ones are dropped (a window shows the last).
constexpr size_t kKeptFrames = 8;
}  // namespace

double LiveSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

LiveChild::~LiveChild() { Quit(); }

int LiveChild::Start(const std::vector<std::string>& argv) {
    if (pid_ != -1 || argv.empty()) return -1;
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0) return -1;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return -1;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // Its own process group: a Ctrl-C meant for this program does not cut it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        for (int fd : {in[1], out[0], err[0]}) close(fd);
        return -1;
    }
    pid_ = pid;
    input_ = in[1];
    output_ = out[0];
    errors_ = err[0];
    startedAt_ = LiveSeconds();
    frameReader_ = std::thread([this] { ReadFrames(); });
    messageReader_ = std::thread([this] { ReadMessages(); });
    return 0;
}

void LiveChild::ReadFrames() {
    for (;;) {
        LiveFrame frame;
        if (!ReadLiveFrame(output_, frame)) break;
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.push_back(std::move(frame));
        if (frames_.size() > kKeptFrames) frames_.pop_front();
        shown_ = true;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    outputEnded_ = true;
}

void LiveChild::ReadMessages() {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(errors_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buffer, static_cast<size_t>(n));
        size_t end;
        while ((end = pending.find_first_of("\r\n")) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.empty()) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            messages_.push_back(std::move(line));
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pending.empty()) messages_.push_back(pending);
    errorsEnded_ = true;
}

std::vector<LiveFrame> LiveChild::TakeFrames() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<LiveFrame> taken(std::make_move_iterator(frames_.begin()), std::make_move_iterator(frames_.end()));
    frames_.clear();
    return taken;
}

bool LiveChild::HasShown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
}

std::vector<std::string> LiveChild::TakeMessages() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> taken;
    taken.swap(messages_);
    return taken;
}

bool LiveChild::Ended(int* status) {
    if (pid_ == -1) {
        if (status) *status = status_;
        return true;
    }
    {
        // Its output is read to the end first, so that no frame or message is lost.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!outputEnded_ || !errorsEnded_) return false;
    }
    int raw = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &raw, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    status_ = r > 0 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    pid_ = -1;
    if (frameReader_.joinable()) frameReader_.join();
    if (messageReader_.joinable()) messageReader_.join();
    for (int* fd : {&input_, &output_, &errors_}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    if (status) *status = status_;
    return true;
}

void LiveChild::Send(char command) {
    if (input_ < 0) return;
    const char line[2] = {command, '\n'};
    (void)!write(input_, line, sizeof line);
}

void LiveChild::Quit() {
    if (pid_ == -1) {
        Ended(nullptr);
        return;
    }
    // A stop signal ends it between two frames, even on its way to the start time; one
    // that does not end in a few seconds is killed.
    Send('q');
    kill(-pid_, SIGTERM);
    for (int i = 0; i < 400 && !Ended(nullptr); ++i) usleep(10000);
    if (pid_ != -1) {
        kill(-pid_, SIGKILL);
        while (!Ended(nullptr)) usleep(10000);
    }
}

}  // namespace zep

