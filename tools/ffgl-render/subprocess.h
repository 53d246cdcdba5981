// A child process (ffmpeg, ffprobe) started without a shell, with one pipe to its standard
// input or from its standard output. Arguments go through unchanged, so file names with
// spaces or quotes need no escaping.
#pragma once

#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/types.h>
#endif

namespace ffglrender {

class Subprocess {
public:
    enum class Pipe { kToChild, kFromChild };

    // Starts argv[0] (looked up in PATH). The child's standard error is discarded unless
    // `keepStderr`; its other standard stream is /dev/null.
    static bool Start(const std::vector<std::string>& argv, Pipe pipe, Subprocess* process,
                      std::string* error, bool keepStderr = false);

    Subprocess() = default;
    ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    // Whole-buffer transfers; false on a short read (end of stream) or a broken pipe.
    bool Write(const void* data, size_t size);
    bool Read(void* data, size_t size);
    // Reads everything up to the end of the stream.
    std::string ReadAll();
    // Closes our end of the pipe and waits; true when the child exited with status 0.
    bool Finish();

private:
#if defined(_WIN32)
    void* process_ = nullptr;  // process and pipe handles
    void* pipe_ = nullptr;
#else
    pid_t pid_ = -1;
    int fd_ = -1;
#endif
};

// What to tell the user when `program` (ffmpeg, ffprobe) is not installed.
std::string ProgramMissingMessage(const std::string& program);

}  // namespace ffglrender
