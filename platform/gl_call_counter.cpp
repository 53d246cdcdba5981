/*
 * Wraps the functions of the GL table so that each call adds to a per-function counter before it
 * goes on to the real function. Install saves the loaded pointers and puts wrappers in their
 * place; Start zeroes the counters and turns counting on; Stop turns it off and sorts the totals
 * into kinds by function name. The wrappers, the saved pointers, the counters and the names share
 * one index, made from the function lists of gl_api.h. Uninstall writes the saved pointers back.
 */
#include "platform/gl_call_counter.h"

#include "platform/gl_api.h"

#include <atomic>
#include <cstring>
#include <sstream>

namespace platform {
namespace {

enum FunctionId : int {
#define FXGL_COUNTER_ID(ret, name, params) kId_##name,
    FXGL_FUNCTIONS(FXGL_COUNTER_ID) FXGL_OPTIONAL_FUNCTIONS(FXGL_COUNTER_ID)
#undef FXGL_COUNTER_ID
        kFunctionCount
};

// Must expand the same lists in the same order as FunctionId, because Stop uses an id to look up
// its name here.
const char* const kNames[kFunctionCount] = {
#define FXGL_COUNTER_NAME(ret, name, params) #name,
    FXGL_FUNCTIONS(FXGL_COUNTER_NAME) FXGL_OPTIONAL_FUNCTIONS(FXGL_COUNTER_NAME)
#undef FXGL_COUNTER_NAME
};

// Filled by Install. A null entry is a function that was not loaded, and its table slot stays null
// too.
void* gReal[kFunctionCount] = {};
std::atomic<long> gCounts[kFunctionCount];
std::atomic<long> gResultWaits{0};
std::atomic<bool> gCounting{false};
bool gInstalled = false;

inline void Count(int id) {
    // Relaxed order is enough: each counter stands alone, and no other data is published through
    // it.
    if (gCounting.load(std::memory_order_relaxed)) gCounts[id].fetch_add(1, std::memory_order_relaxed);
}

template <int Id, typename Fn>
struct Counted;

// Takes the function pointer type apart, so one template yields a wrapper with the exact signature
// of each GL function. Id makes each wrapper distinct even where two functions share a signature.
template <int Id, typename R, typename... A>
struct Counted<Id, R(FXGL_APIENTRY*)(A...)> {
    static R FXGL_APIENTRY Call(A... a) {
        Count(Id);
        return reinterpret_cast<R(FXGL_APIENTRY*)(A...)>(gReal[Id])(a...);
    }
};

// A query object's result read with GL_QUERY_RESULT waits until the GPU has it.
void FXGL_APIENTRY CountedGetQueryObjectiv(GLuint id, GLenum pname, GLint* params) {
    Count(kId_glGetQueryObjectiv);
    if (pname == GL_QUERY_RESULT && gCounting.load(std::memory_order_relaxed)) ++gResultWaits;
    reinterpret_cast<PFN_fx_glGetQueryObjectiv>(gReal[kId_glGetQueryObjectiv])(id, pname, params);
}

void FXGL_APIENTRY CountedGetQueryObjectui64v(GLuint id, GLenum pname, GLuint64* params) {
    Count(kId_glGetQueryObjectui64v);
    if (pname == GL_QUERY_RESULT && gCounting.load(std::memory_order_relaxed)) ++gResultWaits;
    reinterpret_cast<PFN_fx_glGetQueryObjectui64v>(gReal[kId_glGetQueryObjectui64v])(id, pname, params);
}

bool StartsWith(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

bool IsStateQuery(const char* name) {
    return (StartsWith(name, "glGet") || StartsWith(name, "glIs")) && std::strcmp(name, "glGetError") != 0;
}

bool IsObjectWork(const char* name) {
    static const char* const kNamesOfWork[] = {"glTexImage2D",  "glTexSubImage2D", "glBufferData",
                                               "glShaderSource", "glCompileShader", "glLinkProgram",
                                               "glAttachShader", "glDetachShader",  "glTransformFeedbackVaryings",
                                               "glBindAttribLocation"};
    if (StartsWith(name, "glGen") || StartsWith(name, "glCreate") || StartsWith(name, "glDelete")) return true;
    for (const char* n : kNamesOfWork)
        if (std::strcmp(name, n) == 0) return true;
    return false;
}

bool IsWait(const char* name) {
    return std::strcmp(name, "glFinish") == 0 || std::strcmp(name, "glReadPixels") == 0 ||
           std::strcmp(name, "glGetTexImage") == 0;
}

bool IsDraw(const char* name) { return StartsWith(name, "glDraw") && std::strcmp(name, "glDrawBuffers") != 0; }

}  // namespace

long GLCallCounts::Of(const std::string& name) const {
    for (const auto& entry : byName)
        if (entry.first == name) return entry.second;
    return 0;
}

std::string GLCallCounts::Describe(Kind kind) const {
    std::ostringstream s;
    bool first = true;
    for (const auto& entry : byName) {
        const char* n = entry.first.c_str();
        // For kWaits a query reader is listed with its full call count, including calls that did
        // not ask for GL_QUERY_RESULT, so the listed numbers can add up to more than `waits`.
        const bool wanted = kind == Kind::kAll || (kind == Kind::kStateQueries && IsStateQuery(n)) ||
                            (kind == Kind::kObjects && IsObjectWork(n)) ||
                            (kind == Kind::kWaits && (IsWait(n) || StartsWith(n, "glGetQueryObject")));
        if (!wanted) continue;
        s << (first ? "" : ", ") << entry.first << " " << entry.second;
        first = false;
    }
    return first ? std::string("none") : s.str();
}

void GLCallCounter::Install() {
    // A second pass would save the wrappers as the real functions, and each wrapper would then
    // call itself without end.
    if (gInstalled) return;
#define FXGL_COUNTER_INSTALL(ret, name, params)                                                   \
    gReal[kId_##name] = reinterpret_cast<void*>(fx_##name);                                        \
    if (fx_##name) fx_##name = &Counted<kId_##name, PFN_fx_##name>::Call;
    FXGL_FUNCTIONS(FXGL_COUNTER_INSTALL)
    FXGL_OPTIONAL_FUNCTIONS(FXGL_COUNTER_INSTALL)
#undef FXGL_COUNTER_INSTALL
    fx_glGetQueryObjectiv = &CountedGetQueryObjectiv;
    // These two assignments must follow the lists above, which have just put the generic wrappers
    // in the same slots; only the special ones look at pname.
    fx_glGetQueryObjectui64v = &CountedGetQueryObjectui64v;
    gInstalled = true;
}

void GLCallCounter::Uninstall() {
    // Before the first Install the saved pointers are all null, and copying them back would wipe
    // the table.
    if (!gInstalled) return;
    gCounting = false;
#define FXGL_COUNTER_UNINSTALL(ret, name, params) fx_##name = reinterpret_cast<PFN_fx_##name>(gReal[kId_##name]);
    FXGL_FUNCTIONS(FXGL_COUNTER_UNINSTALL)
    FXGL_OPTIONAL_FUNCTIONS(FXGL_COUNTER_UNINSTALL)
#undef FXGL_COUNTER_UNINSTALL
    gInstalled = false;
}

bool GLCallCounter::Installed() { return gInstalled; }

void GLCallCounter::Start() {
    for (auto& c : gCounts) c = 0;
    gResultWaits = 0;
    gCounting = true;
}

GLCallCounts GLCallCounter::Stop() {
    gCounting = false;
    GLCallCounts counts;
    for (int id = 0; id < kFunctionCount; ++id) {
        const long n = gCounts[id];
        if (n == 0) continue;
        const char* name = kNames[id];
        counts.byName.emplace_back(name, n);
        counts.calls += n;
        // The kinds overlap, so they need not sum to `calls`: two glGetTexImage calls add 2 to
        // `calls`, `stateQueries` and `waits` alike.
        if (IsDraw(name)) counts.draws += n;
        if (IsStateQuery(name)) counts.stateQueries += n;
        if (std::strcmp(name, "glGetError") == 0) counts.errorChecks += n;
        if (IsObjectWork(name)) counts.objects += n;
        if (IsWait(name)) counts.waits += n;
    }
    // Query results are added apart, since the name alone does not tell a wait: of five
    // glGetQueryObjectiv calls, two with GL_QUERY_RESULT, five go to `stateQueries` and two to
    // `waits`.
    counts.waits += gResultWaits;
    return counts;
}

}  // namespace platform
