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

int ChildProcess::Start(const std::vector<std::string>& argv, bool feedStdin, bool readStdout, bool readStderr) {
    if (pid_ != -1 || argv.empty()) return -1;
    // A child that dies must not take the program down with a broken pipe.
    std::signal(SIGPIPE, SIG_IGN);
    // The pipes close on exec; each child gets its own ends as 0, 1 and 2 only.
    const bool wanted[3] = {feedStdin, readStdout, readStderr};
    int pipes[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
    auto closeAll = [&] {
        for (auto& p : pipes)
            for (int& fd : p)
                if (fd >= 0) close(fd);
    };
    for (int i = 0; i < 3; ++i) {
        if (wanted[i] && pipe2(pipes[i], O_CLOEXEC) != 0) {
            closeAll();
            return -1;
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (feedStdin) posix_spawn_file_actions_adddup2(&actions, pipes[0][0], 0);
    if (readStdout) posix_spawn_file_actions_adddup2(&actions, pipes[1][1], 1);
    if (readStderr) posix_spawn_file_actions_adddup2(&actions, pipes[2][1], 2);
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
    // Our ends stay: the write end of the input, the read ends of the outputs.
    const int ours[3] = {pipes[0][1], pipes[1][0], pipes[2][0]};
    for (int i = 0; i < 3; ++i) {
        const int theirs = i == 0 ? pipes[i][0] : pipes[i][1];
        if (theirs >= 0) close(theirs);
    }
    if (rc != 0) {
        for (int fd : ours)
            if (fd >= 0) close(fd);
        return -1;
    }
    pid_ = pid;
    stdinFd_ = ours[0];
    stdoutFd_ = ours[1];
    stderrFd_ = ours[2];
    return 0;
}

int ChildProcess::Write(const void* data, size_t size) { return stdinFd_ < 0 ? -1 : WriteFully(stdinFd_, data, size); }

bool ChildProcess::ReadOutput(std::string& into) {
    if (stdoutFd_ < 0) return false;
    fcntl(stdoutFd_, F_SETFL, fcntl(stdoutFd_, F_GETFL) | O_NONBLOCK);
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

int ChildProcess::Reap(int options, int* status) {
    int raw = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &raw, options);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return 0;  // still running
    pid_ = -1;
    *status = r > 0 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return 1;
}

bool ChildProcess::TryWait(int* status) {
    int s = -1;
    if (pid_ != -1 && Reap(WNOHANG, &s) == 0) return false;
    if (status) *status = s;
    return true;
}

int ChildProcess::Wait() {
    for (int* fd : {&stdinFd_, &stdoutFd_, &stderrFd_}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    if (pid_ == -1) return -1;
    int status = -1;
    Reap(0, &status);
    return status;
}

int WriteFully(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

int ReadFully(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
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
