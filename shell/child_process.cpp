// Child processes through posix_spawnp with an optional pipe to their input.
#include "shell/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zep {

ChildProcess::~ChildProcess() { Wait(); }

int ChildProcess::Start(const std::vector<std::string>& argv, bool feedStdin, bool readStdout) {
    if (pid_ != -1 || argv.empty()) return -1;
    // A child that dies must not take the program down with a broken pipe.
    std::signal(SIGPIPE, SIG_IGN);
    int fds[2] = {-1, -1};
    int out[2] = {-1, -1};
    if (feedStdin && pipe2(fds, O_CLOEXEC) != 0) return -1;
    if (readStdout && pipe2(out, O_CLOEXEC) != 0) {
        if (feedStdin) {
            close(fds[0]);
            close(fds[1]);
        }
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (feedStdin) posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    if (readStdout) posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // A process group of its own: Ctrl-C in the terminal reaches only this program, which
    // then finishes the child's work in order instead of having it cut as well.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (feedStdin) close(fds[0]);
    if (readStdout) close(out[1]);
    if (rc != 0) {
        if (feedStdin) close(fds[1]);
        if (readStdout) close(out[0]);
        return -1;
    }
    pid_ = pid;
    stdinFd_ = feedStdin ? fds[1] : -1;
    stdoutFd_ = readStdout ? out[0] : -1;
    if (stdoutFd_ >= 0) fcntl(stdoutFd_, F_SETFL, fcntl(stdoutFd_, F_GETFL) | O_NONBLOCK);
    return 0;
}

bool ChildProcess::ReadOutput(std::string& into) {
    if (stdoutFd_ < 0) return false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(stdoutFd_, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        close(stdoutFd_);  // the end, or an error
        stdoutFd_ = -1;
        return false;
    }
}

void ChildProcess::Signal(int signal) {
    if (pid_ > 0) kill(-pid_, signal);
}

int ChildProcess::Write(const void* data, size_t size) {
    if (stdinFd_ < 0) return -1;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(stdinFd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

int ChildProcess::Wait() {
    if (stdinFd_ >= 0) close(stdinFd_);
    stdinFd_ = -1;
    if (stdoutFd_ >= 0) close(stdoutFd_);
    stdoutFd_ = -1;
    if (pid_ == -1) return -1;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    pid_ = -1;
    if (r < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int RunProgramAndWait(const std::vector<std::string>& argv) {
    ChildProcess child;
    if (child.Start(argv, false) != 0) return -1;
    return child.Wait();
}

}  // namespace zep

namespace zep {

int RunThisProgramAgain(const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::fflush(nullptr);
    execv("/proc/self/exe", args.data());
    return -1;
}

}  // namespace zep
