// Running a helper program (ffmpeg) with its arguments as given, never through a shell.
#pragma once
#include <string>
#include <vector>

namespace zep {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] found on PATH (as given when it holds a '/'); with feedStdin, Write
    // sends bytes to its input; with readStdout and readStderr, what it writes comes
    // through OutputFd and ErrorFd. 0, or -1 when it cannot be started.
    int Start(const std::vector<std::string>& argv, bool feedStdin, bool readStdout = false, bool readStderr = false);
    // Writes all bytes to the child's input. 0, or -1 when the child is gone.
    int Write(const void* data, size_t size);
    // The read ends of the child's output and error output, or -1.
    int OutputFd() const { return stdoutFd_; }
    int ErrorFd() const { return stderrFd_; }
    // Appends what the child has written on its output so far, without waiting. False once
    // its output has ended.
    bool ReadOutput(std::string& into);
    // Sends the signal to the child's process group.
    void Signal(int signal);
    bool Running() const { return pid_ != -1; }
    // True once the child has ended (without waiting); *status as Wait answers.
    bool TryWait(int* status);
    // Closes the pipes and waits. The exit status, or -1 when it did not exit normally.
    int Wait();

private:
    int Reap(int options, int* status);

    int pid_ = -1;
    int stdinFd_ = -1;
    int stdoutFd_ = -1;
    int stderrFd_ = -1;
};

// Writes or reads all size bytes on a file descriptor, going on after interruptions.
// 0, or -1 when the other end has gone (or, reading, ended first).
int WriteFully(int fd, const void* data, size_t size);
int ReadFully(int fd, void* data, size_t size);

// Runs a program to its end; its exit status, or -1.
int RunProgramAndWait(const std::vector<std::string>& argv);

// Replaces this process by this program run again with argv (argv[0] is only its
// name). Returns -1 when that fails; does not return otherwise.
int RunThisProgramAgain(const std::vector<std::string>& argv);

}  // namespace zep
