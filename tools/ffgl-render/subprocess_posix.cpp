/*
 * Starts a child program and moves bytes through one pipe to or from it. Start stores the process
 * id and our pipe end in the object, the transfer methods use that descriptor, and Finish closes
 * it and then collects the exit status. The destructor calls Finish as well, so a caller that
 * returns early still waits for its child.
 */
#include "tools/ffgl-render/subprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace ffglrender {

bool Subprocess::Start(const std::vector<std::string>& argv, Pipe pipe, Subprocess* process,
                       std::string* error, bool keepStderr) {
    // A reader that stops early must not kill us with SIGPIPE; write() reports EPIPE instead.
    signal(SIGPIPE, SIG_IGN);
    int fds[2];
    // Both ends close on exec, so the child keeps just the copy that dup2 makes below. If it also
    // held our write end, it would not see the end of its input.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return false;
    }
    const bool toChild = pipe == Pipe::kToChild;
    const int childEnd = toChild ? fds[0] : fds[1];
    const int ourEnd = toChild ? fds[1] : fds[0];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childEnd, toChild ? STDIN_FILENO : STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, toChild ? STDOUT_FILENO : STDIN_FILENO, "/dev/null",
                                     toChild ? O_WRONLY : O_RDONLY, 0);
    if (!keepStderr) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // The error code is the return value here, not errno, so `rc` is what gets tested and turned
    // into text.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    // Our copy of the child's end is closed on success too; left open, it would keep Read waiting
    // after the child has exited.
    posix_spawn_file_actions_destroy(&actions);
    ::close(childEnd);
    if (rc != 0) {
        ::close(ourEnd);
        *error = rc == ENOENT ? ProgramMissingMessage(argv[0]) : "cannot run " + argv[0] + ": " + std::strerror(rc);
        return false;
    }
    process->pid_ = pid;
    process->fd_ = ourEnd;
    return true;
}

Subprocess::~Subprocess() { Finish(); }

bool Subprocess::Write(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        // A successful write may take fewer bytes than asked, so the loop goes on with the rest.
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool Subprocess::Read(void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

std::string Subprocess::ReadAll() {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, size_t(n));
    }
    return text;
}

bool Subprocess::Finish() {
    // Closing comes before waiting: a child that reads until the end of its input would otherwise
    // not exit, and waitpid would block.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (pid_ < 0) return false;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // With both members back at -1, a second call, such as the destructor's, returns false without
    // waiting.
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace ffglrender
