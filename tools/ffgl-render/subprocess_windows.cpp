/*
 * Starts a child program with CreateProcessA and moves bytes through one anonymous pipe to or from
 * it. Start joins the arguments into one quoted command line, gives the child its three standard
 * handles and closes the parent's copies of them. Our pipe end and the process handle stay in the
 * object for the transfer methods and for Finish, which the destructor also calls.
 */
#include "tools/ffgl-render/subprocess.h"

#include "platform/error_text_windows.h"

#include <windows.h>

namespace ffglrender {
namespace {

// One argument quoted so that the child's C runtime splits the command line back into the
// same argument: backslashes count only in front of a double quote.
std::string QuoteArgument(const std::string& arg) {
    // Backslashes alone need no quoting, so C:\a\b passes as it is. An empty argument does need
    // quotes, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // One backslash before a double quote becomes three: two stand for the backslash
            // itself and the third escapes the quote.
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');  // before the closing quote
    quoted += '"';
    return quoted;
}

// Makes an inheritable duplicate and leaves the original handle's flag alone. The caller closes
// the copy; null means there was no usable handle or the duplication failed.
HANDLE Inheritable(HANDLE handle) {
    HANDLE copy = nullptr;
    if (!handle || handle == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

// Opened for reading and writing because the same handle can serve as the child's input, output
// and error stream.
HANDLE OpenNul() {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       OPEN_EXISTING, 0, nullptr);
}

void CloseIfOpen(HANDLE handle) {
    if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

}  // namespace

bool Subprocess::Start(const std::vector<std::string>& argv, Pipe pipe, Subprocess* process,
                       std::string* error, bool keepStderr) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 1 << 20)) {
        *error = "cannot create a pipe: " + platform::WindowsErrorText(GetLastError());
        return false;
    }
    const bool toChild = pipe == Pipe::kToChild;
    HANDLE childEnd = toChild ? readEnd : writeEnd;
    HANDLE ourEnd = toChild ? writeEnd : readEnd;
    // Only the child's end may be inherited, or the child would hold our end open too and
    // the pipe would never report its end.
    SetHandleInformation(ourEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = OpenNul();
    HANDLE childError = keepStderr ? Inheritable(GetStdHandle(STD_ERROR_HANDLE)) : nullptr;

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = toChild ? childEnd : nul;
    startup.hStdOutput = toChild ? nul : childEnd;
    // Falls back to NUL when standard error is not wanted or could not be duplicated.
    startup.hStdError = childError ? childError : nul;

    std::string commandLine;
    for (const std::string& a : argv) commandLine += (commandLine.empty() ? "" : " ") + QuoteArgument(a);
    PROCESS_INFORMATION info = {};
    // With no application name given, Windows takes the program from the first word of the command
    // line and searches for it, PATH included.
    const BOOL started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &startup, &info);
    // Read before the handles are closed, since those calls may replace the last error.
    const DWORD code = GetLastError();
    CloseIfOpen(childEnd);
    CloseIfOpen(nul);
    CloseIfOpen(childError);
    if (!started) {
        CloseHandle(ourEnd);
        *error = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND
                     ? ProgramMissingMessage(argv[0])
                     : "cannot run " + argv[0] + ": " + platform::WindowsErrorText(code);
        return false;
    }
    // The thread handle has no further use; the process handle is kept for waiting and for the
    // exit code.
    CloseHandle(info.hThread);
    process->process_ = info.hProcess;
    process->pipe_ = ourEnd;
    return true;
}

Subprocess::~Subprocess() { Finish(); }

bool Subprocess::Write(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // WriteFile counts in 32 bits, so large buffers go out in pieces of at most 1 GiB: 2.5 GiB
        // takes at least three calls.
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : DWORD(size);
        DWORD written = 0;
        if (!WriteFile(pipe_, p, chunk, &written, nullptr) || written == 0) return false;
        p += written;
        size -= written;
    }
    return true;
}

bool Subprocess::Read(void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : DWORD(size);
        DWORD got = 0;
        // Once the child's end is closed and the pipe is empty, ReadFile fails, so the end of the
        // stream and a real error both return false.
        if (!ReadFile(pipe_, p, chunk, &got, nullptr) || got == 0) return false;
        p += got;
        size -= got;
    }
    return true;
}

std::string Subprocess::ReadAll() {
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe_, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    return text;
}

bool Subprocess::Finish() {
    // The pipe closes first, so that a child reading to the end of its input can exit before the
    // unlimited wait below.
    if (pipe_) CloseHandle(pipe_);
    pipe_ = nullptr;
    if (!process_) return false;
    WaitForSingleObject(process_, INFINITE);
    // Starts as a failure code, so a failed query does not count as success.
    DWORD exitCode = 1;
    GetExitCodeProcess(process_, &exitCode);
    CloseHandle(process_);
    process_ = nullptr;
    return exitCode == 0;
}

}  // namespace ffglrender
