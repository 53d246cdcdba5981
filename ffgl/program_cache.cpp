/*
 * Builds GL programs and hands them out from one list of entries, matched by context and source
 * key and counted by reference. AcquireProgram returns a program whose link has succeeded, while
 * AcquireProgramStarted may register one that is still pending. Complete settles a pending entry,
 * called either from ProgramBuild or from an AcquireProgram that wants the same sources. Lookups
 * go by the current context, so a program has to be polled and released with the context it was
 * acquired in.
 */
#include "ffgl/program_cache.h"

#include "ffgl/parallel_compile.h"
#include "platform/debug_output.h"

#include <algorithm>
#include <mutex>

namespace ffglex {
namespace {

struct Entry {
    const void* context;
    std::string key;
    GLuint program;
    int references;
    // A program started with parallel compilation keeps its shaders until it is complete,
    // for the failure log.
    bool pending = false;
    // Set only by Complete: the synchronous path registers a program only after its link
    // succeeded.
    bool failed = false;
    GLuint shaders[3] = {0, 0, 0};
};

// Per thread, so a frame that waits on one thread does not make ProgramBuild block on another.
thread_local bool tWaitForPrograms = false;

std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}

// Use only with RegistryMutex held. Adding or erasing an entry can invalidate references to the
// others, so callers copy ids out before they unlock.
std::vector<Entry>& Registry() {
    static std::vector<Entry> entries;
    return entries;
}

std::string InfoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating null in the length, so a log of "bad" plus a newline reports 5;
    // the loop below trims it to "bad".
    std::string log(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0) {
        if (isProgram)
            glGetProgramInfoLog(object, length, nullptr, &log[0]);
        else
            glGetShaderInfoLog(object, length, nullptr, &log[0]);
    }
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

// Returns 0 both when no shader object could be made and when the compile failed; only the second
// case writes a line. Reading the compile status waits for the compiler.
GLuint CompileStage(GLenum stage, const std::string& text, const char* errorPrefix) {
    GLuint shader = glCreateShader(stage);
    if (!shader) return 0;
    const GLchar* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        platform::DebugLine(std::string(errorPrefix) + InfoLog(shader, false));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The transform-feedback outputs, named before the link.
void SetVaryings(GLuint program, const ProgramSources& s) {
    if (s.varyings.empty()) return;
    std::vector<const GLchar*> names;
    for (const auto& v : s.varyings) names.push_back(v.c_str());
    // With separate attributes, the varying at index i is captured into transform-feedback binding
    // i, so the order of the list matters.
    glTransformFeedbackVaryings(program, GLsizei(names.size()), names.data(), GL_SEPARATE_ATTRIBS);
}

GLuint CompileAndLink(const ProgramSources& s) {
    GLuint vs = CompileStage(GL_VERTEX_SHADER, s.vertex, "Vertex Shader error: ");
    if (!vs) return 0;
    GLuint gs = 0;
    if (!s.geometry.empty()) {
        gs = CompileStage(GL_GEOMETRY_SHADER, s.geometry, "Geometry Shader error: ");
        if (!gs) {
            glDeleteShader(vs);
            return 0;
        }
    }
    GLuint fs = 0;
    if (!s.fragment.empty()) {
        fs = CompileStage(GL_FRAGMENT_SHADER, s.fragment, "Fragment Shader error: ");
        if (!fs) {
            glDeleteShader(vs);
            if (gs) glDeleteShader(gs);
            return 0;
        }
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    if (gs) glAttachShader(program, gs);
    if (fs) glAttachShader(program, fs);
    SetVaryings(program, s);
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    std::string log;
    // The log has to be read before the program is deleted further down.
    if (!ok) log = InfoLog(program, true);
    // A deleted shader lives on while it is attached, so it is detached first; the linked program
    // no longer needs it.
    glDetachShader(program, vs);
    glDeleteShader(vs);
    if (gs) {
        glDetachShader(program, gs);
        glDeleteShader(gs);
    }
    if (fs) {
        glDetachShader(program, fs);
        glDeleteShader(fs);
    }
    if (!ok) {
        platform::DebugLine("Fragment Shader error: " + log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

struct StartedStage {
    GLenum stage;
    const std::string* text;
};

// Issues compiles and the link without asking for any status, so a driver with parallel
// compilation returns at once. The shaders stay attached until the program is completed.
GLuint StartCompileAndLink(const ProgramSources& s, GLuint shaders[3]) {
    // The order matches kPrefixes in Complete, which picks the error prefix by the same index.
    const StartedStage stages[3] = {{GL_VERTEX_SHADER, &s.vertex},
                                    {GL_GEOMETRY_SHADER, &s.geometry},
                                    {GL_FRAGMENT_SHADER, &s.fragment}};
    GLuint program = glCreateProgram();
    bool ok = program != 0;
    for (int i = 0; i < 3 && ok; ++i) {
        shaders[i] = 0;
        // Only geometry and fragment are optional; an empty vertex text is still handed to the
        // compiler.
        if (i > 0 && stages[i].text->empty()) continue;
        shaders[i] = glCreateShader(stages[i].stage);
        if (!shaders[i]) {
            ok = false;
            break;
        }
        const GLchar* source = stages[i].text->c_str();
        glShaderSource(shaders[i], 1, &source, nullptr);
        glCompileShader(shaders[i]);
        glAttachShader(program, shaders[i]);
    }
    // Slots the loop never reached still hold the zeros the caller put there, so this cleanup
    // touches only shaders that were created.
    if (!ok) {
        for (int i = 0; i < 3; ++i) {
            if (shaders[i]) glDeleteShader(shaders[i]);
            shaders[i] = 0;
        }
        if (program) glDeleteProgram(program);
        return 0;
    }
    SetVaryings(program, s);
    glLinkProgram(program);
    return program;
}

// Reads the outcome of a started program (waiting for it if it is not done), writes a
// failure as the synchronous path does and deletes the shaders. The caller holds the lock.
void Complete(Entry& e) {
    if (!e.pending) return;
    static const char* const kPrefixes[3] = {"Vertex Shader error: ", "Geometry Shader error: ",
                                             "Fragment Shader error: "};
    GLint linked = GL_FALSE;
    glGetProgramiv(e.program, GL_LINK_STATUS, &linked);
    if (!linked) {
        std::string line;
        // Reports the first stage that failed, in the order vertex, geometry, fragment. The
        // program's own log is used only when no attached stage reports a compile failure.
        for (int i = 0; i < 3 && line.empty(); ++i) {
            if (!e.shaders[i]) continue;
            GLint compiled = GL_FALSE;
            glGetShaderiv(e.shaders[i], GL_COMPILE_STATUS, &compiled);
            if (!compiled) line = kPrefixes[i] + InfoLog(e.shaders[i], false);
        }
        if (line.empty()) line = std::string(kPrefixes[2]) + InfoLog(e.program, true);
        platform::DebugLine(line);
    }
    for (GLuint& shader : e.shaders) {
        if (!shader) continue;
        glDetachShader(e.program, shader);
        glDeleteShader(shader);
        // Cleared so that ReleaseProgram does not delete the shader a second time.
        shader = 0;
    }
    e.pending = false;
    e.failed = !linked;
}

}  // namespace

std::string ProgramKey(const ProgramSources& s) {
    std::string key;
    key.reserve(s.vertex.size() + s.geometry.size() + s.fragment.size() + 8);
    key += s.vertex;
    // The separators keep different splits of the same text apart: vertex "ab" with fragment "c"
    // gives ab,1,1,c,1, while "a" with "bc" gives a,1,1,bc,1 (1 being the 0x01 byte).
    key += '\x01';
    key += s.geometry;
    key += '\x01';
    key += s.fragment;
    key += '\x01';
    for (const auto& v : s.varyings) {
        key += v;
        key += '\x02';
    }
    return key;
}

GLuint AcquireProgram(const ProgramSources& sources) {
    const void* context = platform::CurrentGLContext();
    std::string key = ProgramKey(sources);
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        for (Entry& e : Registry()) {
            // An entry whose id GL no longer knows as a program is passed over but not erased.
            if (e.context == context && e.key == key && glIsProgram(e.program)) {
                // A caller that cannot wait for it has started this one: finish it now.
                Complete(e);
                // A failed entry stays for its holders. Unless another entry matches, the sources
                // are compiled afresh below.
                if (e.failed) continue;
                ++e.references;
                return e.program;
            }
        }
    }
    GLuint program = CompileAndLink(sources);
    if (!program) return 0;
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry().push_back(Entry{context, std::move(key), program, 1});
    return program;
}

// The lock is held from the lookup to the insertion, so the compile and link calls are issued
// under it. A match is shared even while pending, whereas a failed one is skipped and a new build
// started.
GLuint AcquireProgramStarted(const ProgramSources& sources) {
    if (!ParallelCompileAvailable()) return AcquireProgram(sources);
    const void* context = platform::CurrentGLContext();
    std::string key = ProgramKey(sources);
    std::lock_guard<std::mutex> lock(RegistryMutex());
    for (Entry& e : Registry()) {
        if (e.context == context && e.key == key && !e.failed && glIsProgram(e.program)) {
            ++e.references;
            return e.program;
        }
    }
    Entry entry{context, std::move(key), 0, 1};
    entry.program = StartCompileAndLink(sources, entry.shaders);
    if (!entry.program) return 0;
    // Set only once the link was issued; a start that failed has cleaned up after itself and is
    // never registered.
    entry.pending = true;
    Registry().push_back(std::move(entry));
    return Registry().back().program;
}

ScopedWaitForPrograms::ScopedWaitForPrograms(bool wait) : previous_(tWaitForPrograms) {
    // An inner scope can switch waiting on but not off: with true outside and false inside, the
    // inner scope still waits. Scopes must end in reverse order, since each puts back the value it
    // found.
    tWaitForPrograms = wait || previous_;
}

ScopedWaitForPrograms::~ScopedWaitForPrograms() { tWaitForPrograms = previous_; }

BuildState ProgramBuild(GLuint program) {
    if (!program) return BuildState::kFailed;
    const void* context = platform::CurrentGLContext();
    std::lock_guard<std::mutex> lock(RegistryMutex());
    for (Entry& e : Registry()) {
        // Ids are unique only within a context or share group, so the id alone does not identify
        // an entry.
        if (e.program != program || e.context != context) continue;
        if (e.pending) {
            // When waiting is asked for, the finished check is skipped and the status read in
            // Complete blocks, with the registry locked. Later calls answer from the stored result
            // and log nothing more.
            if (!tWaitForPrograms && !CompileFinished(e.program)) return BuildState::kPending;
            Complete(e);
        }
        return e.failed ? BuildState::kFailed : BuildState::kReady;
    }
    return BuildState::kFailed;
}

void ReleaseProgram(GLuint program) {
    if (!program) return;
    const void* context = platform::CurrentGLContext();
    bool deleteIt = false;
    // Ids are copied out under the lock and the GL objects deleted after it is dropped, when no
    // lookup can find the entry any more.
    GLuint shaders[3] = {0, 0, 0};
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        auto& entries = Registry();
        auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
            return e.program == program && e.context == context;
        });
        if (it == entries.end()) return;
        if (--it->references > 0) return;
        for (int i = 0; i < 3; ++i) shaders[i] = it->shaders[i];
        entries.erase(it);
        deleteIt = true;
    }
    // A program released before it was complete still holds its shaders.
    for (GLuint shader : shaders)
        if (shader && glIsShader(shader)) glDeleteShader(shader);
    if (deleteIt && glIsProgram(program)) glDeleteProgram(program);
}

int ProgramReferenceCount(GLuint program) {
    const void* context = platform::CurrentGLContext();
    std::lock_guard<std::mutex> lock(RegistryMutex());
    for (const Entry& e : Registry())
        if (e.program == program && e.context == context) return e.references;
    return 0;
}

}  // namespace ffglex
