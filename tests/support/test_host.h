// A small FFGL host for tests: loads a plugin binary with dlopen and speaks to it only
// through plugMain and the binary-interface structures, as a real host does. It also
// offers the GL pieces a host owns: input textures, the output framebuffer, and checks of
// the GL state and objects around the plugin's calls.
#pragma once

#include "ffgl/ffgl_abi.h"
#include "platform/gl_api.h"

#include <array>
#include <string>
#include <vector>

class FXBase;

namespace testsupport {

using PlugMainFn = FFMixed(FFGL_CALL*)(FFUInt32, FFMixed, FFInstanceID);

class PluginLibrary {
public:
    // Loads the plugin binary (the built plugin by default); aborts the test on failure.
    explicit PluginLibrary(const std::string& path = FX_PLUGIN_PATH);
    // Speaks to the plugin code linked into the test program itself, so tests can look at
    // the objects behind the instance handles.
    struct InProcessTag {};
    explicit PluginLibrary(InProcessTag);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    FFMixed Call(FFUInt32 code, FFUInt32 value, FFInstanceID instance = nullptr) const;
    FFMixed CallPtr(FFUInt32 code, const void* pointer, FFInstanceID instance = nullptr) const;
    bool HasSetLogCallback() const { return setLogCallback_ != nullptr; }
    void* Handle() const { return handle_; }

    // Typed helpers over Call.
    FFInstanceID Instantiate(FFUInt32 width, FFUInt32 height, FFUInt32 x = 0, FFUInt32 y = 0) const;
    FFUInt32 Deinstantiate(FFInstanceID instance) const;
    FFUInt32 ParamCount() const;
    std::string ParamName(FFUInt32 index) const;
    std::string DisplayName(FFInstanceID instance, FFUInt32 index) const;
    // The group query, asked with the given instance (or none); "<fail>" when refused.
    std::string Group(FFInstanceID instance, FFUInt32 index) const;
    FFUInt32 SetParam(FFInstanceID instance, FFUInt32 index, float value) const;
    float GetParam(FFInstanceID instance, FFUInt32 index) const;
    int ParamIndex(const std::string& name) const;  // −1 when absent
    FFUInt32 SetParamByName(FFInstanceID instance, const std::string& name, float value) const;
    FFUInt32 SetTime(FFInstanceID instance, double seconds) const;
    FFUInt32 SetBeat(FFInstanceID instance, float bpm, float barPhase) const;
    FFUInt32 Resize(FFInstanceID instance, FFUInt32 width, FFUInt32 height) const;
    FFUInt32 Process(FFInstanceID instance, const FFGLTextureStruct* input, GLuint hostFbo) const;

private:
    void* handle_ = nullptr;
    PlugMainFn plugMain_ = nullptr;
    void* setLogCallback_ = nullptr;
};

// The framework object behind an instance handle of an in-process PluginLibrary.
FXBase* FrameworkOf(FFInstanceID instance);

float BitsToFloat(FFUInt32 bits);
FFUInt32 FloatToBits(float value);

// An RGBA texture the host hands in, premultiplied, bottom row first. The used area may
// be smaller than the allocated one.
class HostTexture {
public:
    // pixels: width × height RGBA floats 0..1, bottom row first; stored as RGBA8.
    HostTexture(int width, int height, const std::vector<float>& pixels, int allocatedWidth = 0,
                int allocatedHeight = 0);
    ~HostTexture();
    HostTexture(const HostTexture&) = delete;
    HostTexture& operator=(const HostTexture&) = delete;
    const FFGLTextureStruct& Record() const { return record_; }

private:
    FFGLTextureStruct record_{};
};

// The framebuffer the host draws into (RGBA8 by default).
class HostTarget {
public:
    HostTarget(int width, int height, GLenum format = GL_RGBA8);
    ~HostTarget();
    HostTarget(const HostTarget&) = delete;
    HostTarget& operator=(const HostTarget&) = delete;
    GLuint Fbo() const { return fbo_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Binds it as draw and read framebuffer and sets the viewport over it.
    void Bind() const;
    void Clear(float r, float g, float b, float a) const;
    // RGBA floats, bottom row first.
    std::vector<float> Read() const;
    // The stored bytes (RGBA, bottom row first), for comparisons to the bit.
    std::vector<unsigned char> ReadBytes() const;

private:
    GLuint fbo_ = 0, texture_ = 0;
    int width_, height_;
};

// Uniform colour and simple pictures as RGBA float arrays (bottom row first).
std::vector<float> SolidPixels(int width, int height, float r, float g, float b, float a);

// The GL state a host cares about across a plugin call.
struct GLStateSnapshot {
    std::array<GLint, 4> viewport{};
    GLint drawFbo = 0, readFbo = 0, program = 0, activeTexture = 0, vertexArray = 0, arrayBuffer = 0;
    std::array<GLint, 16> textureOnUnit{};
    GLboolean blend = 0, depth = 0, scissor = 0;
    std::array<GLint, 4> scissorBox{};
    std::array<GLfloat, 4> clearColor{};
    bool operator==(const GLStateSnapshot& o) const;
    std::string Describe() const;
};
GLStateSnapshot CaptureGLState();

// Counts the live GL objects of the current context by probing names 1..limit, so a test
// can see that a plugin leaves nothing behind.
struct GLObjectCounts {
    int textures = 0, framebuffers = 0, programs = 0, shaders = 0, buffers = 0, vertexArrays = 0, queries = 0;
    bool operator==(const GLObjectCounts& o) const;
    std::string Describe() const;
};
GLObjectCounts CountGLObjects(GLuint limit = 4096);

// Drains pending GL errors; returns the first one (GL_NO_ERROR when none).
GLenum DrainGLErrors();

// Habits of real hosts that the plugin must work under.
enum class HostHabit {
    Careful,                         // initialise, instantiate, time, beat and resize calls, clean GL state
    StateBoundOnEntry,               // a texture on unit 0, a program and a vertex array bound on entry
    ErrorPendingOnEntry,             // a GL error of the host's own pending on entry (GL_INVALID_ENUM)
    InstantiateBeforeInitialise,     // instantiates first, initialises later
    DeinitialiseWithInstancesAlive,  // deinitialises while its instance still renders
    NoTimeBeatOrResize,              // never sends time, beat or resize
    RecreateOnSizeChange,            // a new instance instead of a resize
    SetTimeByValue,                  // passes the time as a float by value, not a pointer to a double
};
const char* HostHabitName(HostHabit habit);

// A host session with one habit: start, frames, a change of output size, end. The host's
// own GL objects for its habits are made on construction and freed on destruction.
class HabitHost {
public:
    HabitHost(const PluginLibrary& plugin, HostHabit habit);
    ~HabitHost();
    HabitHost(const HabitHost&) = delete;
    HabitHost& operator=(const HabitHost&) = delete;

    // Initialises and instantiates in the habit's order; null on failure.
    FFInstanceID Start(FFUInt32 width, FFUInt32 height);
    // One frame into the target (bound with its viewport), with the habit's calls and
    // entry state around it. GL state the habit put in place is taken back afterwards;
    // the host's own pending error, when the habit leaves one, is drained and returned in
    // *hostError.
    FFUInt32 Frame(const FFGLTextureStruct& input, const HostTarget& target, double seconds,
                   GLenum* hostError = nullptr);
    // The output size changes: resize, or a new instance under RecreateOnSizeChange.
    bool ChangeSize(FFUInt32 width, FFUInt32 height);
    void End();
    FFInstanceID Instance() const { return instance_; }
    // The GL state just before and just after the plugin's process call of the last frame.
    const GLStateSnapshot& EntryState() const { return entry_; }
    const GLStateSnapshot& ExitState() const { return exit_; }

private:
    const PluginLibrary& plugin_;
    HostHabit habit_;
    FFInstanceID instance_ = nullptr;
    GLuint program_ = 0, vertexArray_ = 0, texture_ = 0;
    GLStateSnapshot entry_, exit_;
};

}  // namespace testsupport
