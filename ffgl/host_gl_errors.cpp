#include "ffgl/host_gl_errors.h"

#include "platform/debug_output.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace ffglex {
namespace {

constexpr GLenum kInvalidEnum = 0x0500;
constexpr GLenum kInvalidValue = 0x0501;
constexpr GLenum kInvalidOperation = 0x0502;
constexpr GLenum kOutOfMemory = 0x0505;
constexpr GLenum kInvalidFramebufferOperation = 0x0506;

// Bounded: a lost context may answer an error forever.
constexpr int kMaxDrained = 16;

// Raises the error again with a call that changes no state. GL_OUT_OF_MEMORY and
// GL_INVALID_FRAMEBUFFER_OPERATION cannot be raised without side effects; those few are
// lost (they are only read by hosts that check errors right after their own calls).
void Raise(GLenum error) {
    switch (error) {
        case kInvalidEnum: glEnable(GLenum(0)); break;                 // no such capability
        case kInvalidValue: glViewport(0, 0, -1, -1); break;           // negative size
        case kInvalidOperation: glBindVertexArray(0xFFFFFFFFu); break;  // a name never generated
        default: break;
    }
}

// What the process has written, and the errors whose stage the next request of the same
// kind looks for. Shared by every instance and thread.
struct Named {
    GLenum error;
    std::string request;
};
struct Pending {
    GLenum error;
    std::string request;
};

std::mutex& ReportMutex() {
    static std::mutex m;
    return m;
}
std::vector<Named>& NamedErrors() {
    static std::vector<Named> named;
    return named;
}
std::vector<Pending>& PendingErrors() {
    static std::vector<Pending> pending;
    return pending;
}

bool WasNamed(GLenum error, const std::string& request) {
    for (const Named& n : NamedErrors())
        if (n.error == error && n.request == request) return true;
    return false;
}

void Name(GLenum error, const std::string& request, const char* stage, bool recurred) {
    NamedErrors().push_back({error, request});
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", error);
    std::string line = std::string("GL error of the plugin's own: ") + GLErrorName(error) + " (" + code +
                       ") while " + request;
    if (stage)
        line += std::string(", in stage \"") + stage + "\"";
    else if (!recurred)
        line += " (its stage is not known: no later frame raised it again)";
    line += "; taken out of the host's error queue, and not reported again.";
    platform::DebugLine(line);
}

thread_local ScopedHostGLErrors* tCurrent = nullptr;

}  // namespace

const char* GLErrorName(GLenum error) {
    switch (error) {
        case kInvalidEnum: return "GL_INVALID_ENUM";
        case kInvalidValue: return "GL_INVALID_VALUE";
        case kInvalidOperation: return "GL_INVALID_OPERATION";
        case kOutOfMemory: return "GL_OUT_OF_MEMORY";
        case kInvalidFramebufferOperation: return "GL_INVALID_FRAMEBUFFER_OPERATION";
        default: return "GL error";
    }
}

ScopedHostGLErrors::ScopedHostGLErrors(const char* request, bool nameWaiting)
    : request_(request ? request : "a host call"), nameWaiting_(nameWaiting) {
    for (GLenum e = glGetError(); e != GL_NO_ERROR && count_ < kMaxErrors; e = glGetError()) hostErrors_[count_++] = e;
    {
        std::lock_guard<std::mutex> lock(ReportMutex());
        for (const Pending& p : PendingErrors())
            if (p.request == request_) locating_ = true;
    }
    previous_ = tCurrent;
    tCurrent = this;
}

void ScopedHostGLErrors::Take(GLenum error) {
    std::lock_guard<std::mutex> lock(ReportMutex());
    std::vector<Pending>& pending = PendingErrors();
    const std::string request = request_;
    if (WasNamed(error, request)) return;
    // The stage is known when this request looks for it: the error came from the stage
    // that ends here (or from the last one, at the end of the request).
    if (locating_) {
        pending.erase(std::remove_if(pending.begin(), pending.end(),
                                     [&](const Pending& p) { return p.error == error && p.request == request; }),
                      pending.end());
        Name(error, request, stage_ ? stage_ : "set-up", true);
        return;
    }
    // A request with stages looks for it in the next request of its kind; one without is
    // named now.
    if (stage_) {
        for (const Pending& p : pending)
            if (p.error == error && p.request == request) return;
        pending.push_back({error, request});
        return;
    }
    Name(error, request, nullptr, true);
}

void ScopedHostGLErrors::MarkStage(const char* stage) {
    ScopedHostGLErrors* scope = tCurrent;
    if (!scope) return;
    if (scope->locating_)
        for (int drained = 0; drained < kMaxDrained; ++drained) {
            const GLenum e = glGetError();
            if (e == GL_NO_ERROR) break;
            scope->Take(e);
        }
    scope->stage_ = stage;
}

ScopedHostGLErrors::~ScopedHostGLErrors() {
    for (int drained = 0; drained < kMaxDrained; ++drained) {
        const GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        Take(e);
    }
    // Errors looked for that did not come back are named without their stage; so are all
    // those still waiting when an instance is released (no later frame may come).
    if (locating_ || nameWaiting_) {
        std::lock_guard<std::mutex> lock(ReportMutex());
        std::vector<Pending>& pending = PendingErrors();
        for (auto it = pending.begin(); it != pending.end();) {
            if (nameWaiting_ || it->request == request_) {
                if (!WasNamed(it->error, it->request)) Name(it->error, it->request, nullptr, false);
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
    }
    tCurrent = previous_;
    for (int i = 0; i < count_; ++i) Raise(hostErrors_[i]);
}

void ScopedHostGLErrors::ForgetReportedForTesting() {
    std::lock_guard<std::mutex> lock(ReportMutex());
    NamedErrors().clear();
    PendingErrors().clear();
}

}  // namespace ffglex
