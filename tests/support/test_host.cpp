/*
 * Plays the host's side of the FFGL protocol for the tests. PluginLibrary turns typed calls into
 * plugMain codes, whether the plugin is a loaded library or linked into the test. HostTexture and
 * HostTarget supply the input picture and the framebuffer, and the snapshot and count functions
 * record GL state for comparison before and after. HabitHost combines these into a session of
 * Start, Frame, ChangeSize and End, varying the order and content of the calls according to one
 * chosen habit.
 */
#include "tests/support/test_host.h"

#include "tests/support/pixel_digests.h"

#include "ffgl/dispatch.h"
#include "framework/fx_base.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <sstream>

namespace testsupport {

// Parameter values travel as raw float bits in an integer field, so 1.0 arrives as 0x3F800000.
// Copying the bytes avoids both a numeric conversion and an illegal pointer cast.
float BitsToFloat(FFUInt32 bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

FFUInt32 FloatToBits(float value) {
    FFUInt32 bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

PluginLibrary::PluginLibrary(const std::string& path) {
    // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a test, and
    // RTLD_LOCAL keeps the plugin's symbols out of the lookup for libraries loaded later.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
        return;
    }
    plugMain_ = reinterpret_cast<PlugMainFn>(dlsym(handle_, "plugMain"));
    // Optional, unlike plugMain: its absence is not reported as a failure.
    setLogCallback_ = dlsym(handle_, "SetLogCallback");
    if (!plugMain_) ADD_FAILURE() << path << " has no plugMain";
}

namespace {
// Gives the dispatcher that is linked into the test the same signature as an exported plugMain, so
// the other methods need not know which kind they call.
FFMixed FFGL_CALL InProcessPlugMain(FFUInt32 code, FFMixed input, FFInstanceID instance) {
    return ffgl::Dispatch(code, input, instance);
}
}  // namespace

PluginLibrary::PluginLibrary(InProcessTag) : plugMain_(&InProcessPlugMain) {}

PluginLibrary::~PluginLibrary() {
    if (handle_) dlclose(handle_);
}

FFMixed PluginLibrary::Call(FFUInt32 code, FFUInt32 value, FFInstanceID instance) const {
    FFMixed in;
    // FFMixed is a union and the integer covers only part of the pointer; clearing the pointer
    // first leaves no stray bits in the rest.
    in.PointerValue = nullptr;
    in.UIntValue = value;
    return plugMain_(code, in, instance);
}

FFMixed PluginLibrary::CallPtr(FFUInt32 code, const void* pointer, FFInstanceID instance) const {
    FFMixed in;
    in.PointerValue = const_cast<void*>(pointer);
    return plugMain_(code, in, instance);
}

// The size comes first in the arguments but the struct starts with the position. The plugin's
// failure pointer becomes null, so callers need only a null check.
FFInstanceID PluginLibrary::Instantiate(FFUInt32 width, FFUInt32 height, FFUInt32 x, FFUInt32 y) const {
    FFGLViewportStruct vp{x, y, width, height};
    void* id = CallPtr(FF_INSTANTIATE_GL, &vp).PointerValue;
    return id == FF_FAIL_POINTER ? nullptr : id;
}

FFUInt32 PluginLibrary::Deinstantiate(FFInstanceID instance) const {
    return Call(FF_DEINSTANTIATE_GL, 0, instance).UIntValue;
}

FFUInt32 PluginLibrary::ParamCount() const { return Call(FF_GET_NUM_PARAMETERS, 0).UIntValue; }

std::string PluginLibrary::ParamName(FFUInt32 index) const {
    const char* name = static_cast<const char*>(Call(FF_GET_PARAMETER_NAME, index).PointerValue);
    return name ? name : "";
}

std::string PluginLibrary::DisplayName(FFInstanceID instance, FFUInt32 index) const {
    // The plugin is told 64 while the buffer has 65 zeroed bytes, so the text stays terminated
    // even if all 64 are filled. A refused request gives "<fail>", which differs from an empty
    // name.
    char buffer[65] = {};
    GetStringStruct request{index, buffer, 64};
    if (CallPtr(FF_GET_PARAMETER_DISPLAY_NAME, &request, instance).UIntValue != FF_SUCCESS) return "<fail>";
    return buffer;
}

std::string PluginLibrary::Group(FFInstanceID instance, FFUInt32 index) const {
    char buffer[65] = {};
    GetStringStruct request{index, buffer, 64};
    if (CallPtr(FF_GET_PARAMETER_GROUP, &request, instance).UIntValue != FF_SUCCESS) return "<fail>";
    return buffer;
}

FFUInt32 PluginLibrary::SetParam(FFInstanceID instance, FFUInt32 index, float value) const {
    SetParameterStruct s{};
    s.ParameterNumber = index;
    s.NewParameterValue.PointerValue = nullptr;
    // The float goes in as bits; assigning it directly would convert 0.8 to the integer 0.
    s.NewParameterValue.UIntValue = FloatToBits(value);
    return CallPtr(FF_SET_PARAMETER, &s, instance).UIntValue;
}

float PluginLibrary::GetParam(FFInstanceID instance, FFUInt32 index) const {
    return BitsToFloat(Call(FF_GET_PARAMETER, index, instance).UIntValue);
}

// Searches by asking the plugin for each name in turn, so the lowest index wins if a name occurs
// twice. No match gives -1.
int PluginLibrary::ParamIndex(const std::string& name) const {
    const FFUInt32 n = ParamCount();
    // A failed count is a huge number, not zero, and would otherwise be taken as the number of
    // names to ask for.
    for (FFUInt32 i = 0; i < n && n != FF_FAIL; ++i)
        if (ParamName(i) == name) return int(i);
    return -1;
}

FFUInt32 PluginLibrary::SetParamByName(FFInstanceID instance, const std::string& name, float value) const {
    const int index = ParamIndex(name);
    if (index < 0) {
        // Recorded as a failure without stopping the test; the caller gets FF_FAIL as well.
        ADD_FAILURE() << "no parameter " << name;
        return FF_FAIL;
    }
    return SetParam(instance, FFUInt32(index), value);
}

FFUInt32 PluginLibrary::SetTime(FFInstanceID instance, double seconds) const {
    // The plugin receives the address of the double, not its value, and the address is valid only
    // during this call.
    return CallPtr(FF_SET_TIME, &seconds, instance).UIntValue;
}

FFUInt32 PluginLibrary::SetBeat(FFInstanceID instance, float bpm, float barPhase) const {
    SetBeatinfoStruct beat{bpm, barPhase};
    return CallPtr(FF_SET_BEAT_INFO, &beat, instance).UIntValue;
}

FFUInt32 PluginLibrary::Resize(FFInstanceID instance, FFUInt32 width, FFUInt32 height) const {
    FFGLViewportStruct vp{0, 0, width, height};
    return CallPtr(FF_RESIZE, &vp, instance).UIntValue;
}

// A null input is passed on as a frame with no textures, as for a source plugin. The pointer array
// lives on this stack frame, which is enough because the call is synchronous.
FFUInt32 PluginLibrary::Process(FFInstanceID instance, const FFGLTextureStruct* input, GLuint hostFbo) const {
    FFGLTextureStruct* inputs[1] = {const_cast<FFGLTextureStruct*>(input)};
    ProcessOpenGLStruct frame{};
    frame.numInputTextures = input ? 1 : 0;
    frame.inputTextures = input ? inputs : nullptr;
    frame.HostFBO = hostFbo;
    return CallPtr(FF_PROCESS_OPENGL, &frame, instance).UIntValue;
}

// Converts the float picture to bytes and places it in the bottom-left corner of a possibly larger
// allocation, whose remaining texels stay transparent black. This imitates hosts whose textures
// are bigger than the picture they hold. The allocated size must not be smaller than the picture.
HostTexture::HostTexture(int width, int height, const std::vector<float>& pixels, int allocatedWidth,
                         int allocatedHeight) {
    const int aw = allocatedWidth > 0 ? allocatedWidth : width;
    const int ah = allocatedHeight > 0 ? allocatedHeight : height;
    std::vector<unsigned char> bytes(size_t(aw) * ah * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) {
                const float v = pixels[(size_t(y) * width + x) * 4 + c];
                // Source and destination use different row lengths: for width 3 and allocated
                // width 4, pixel (0, 1) is read from float 12 and written to byte 16. A value of
                // 0.5 becomes 128, and NaN becomes 0.
                bytes[(size_t(y) * aw + x) * 4 + c] = (unsigned char)std::lround(std::fmin(1.f, std::fmax(0.f, v)) * 255.f);
            }
    GLuint texture = 0;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, aw, ah, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    // Both sizes are recorded, because their ratio tells the plugin which part of the texture
    // holds the picture.
    record_ = FFGLTextureStruct{FFUInt32(width), FFUInt32(height), FFUInt32(aw), FFUInt32(ah), texture};
}

HostTexture::~HostTexture() {
    GLuint t = record_.Handle;
    if (t) glDeleteTextures(1, &t);
}

// Creates the texture and framebuffer without disturbing the caller's bindings. The contents are
// undefined until something clears or draws.
HostTarget::HostTarget(int width, int height, GLenum format) : width_(width), height_(height) {
    GLint previousTexture = 0, previousDraw = 0, previousRead = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    // Draw and read bindings are saved separately because binding GL_FRAMEBUFFER below replaces
    // both, and they may have been different.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, GL_RGBA,
                 format == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, GLuint(previousTexture));
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previousDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
}

HostTarget::~HostTarget() {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &texture_);
}

// Unlike Clear and the readers, this deliberately leaves its framebuffer and viewport in place for
// the drawing that follows.
void HostTarget::Bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, width_, height_);
}

// Puts back the draw framebuffer and the clear colour, since both are part of the state snapshot
// that tests compare.
void HostTarget::Clear(float r, float g, float b, float a) const {
    GLint previousDraw = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    GLfloat saved[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, saved);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(saved[0], saved[1], saved[2], saved[3]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previousDraw));
}

namespace {

// Reads whatever framebuffer is named, regardless of what is bound, and restores the read binding.
// T and type have to agree, because GL writes values of that type straight into the vector.
template <typename T>
std::vector<T> ReadFramebuffer(GLuint fbo, int width, int height, GLenum type) {
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    std::vector<T> pixels(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, type, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    RecordPixels(pixels.data(), pixels.size() * sizeof(T));
    return pixels;
}

}  // namespace

std::vector<float> HostTarget::Read() const { return ReadFramebuffer<float>(fbo_, width_, height_, GL_FLOAT); }

// GL converts to bytes during the read, so values from a float target are clamped to 0 … 1 here,
// while Read returns them as they are.
std::vector<unsigned char> HostTarget::ReadBytes() const {
    return ReadFramebuffer<unsigned char>(fbo_, width_, height_, GL_UNSIGNED_BYTE);
}

std::vector<float> SolidPixels(int width, int height, float r, float g, float b, float a) {
    std::vector<float> p(size_t(width) * height * 4);
    for (size_t i = 0; i < p.size(); i += 4) {
        p[i] = r;
        p[i + 1] = g;
        p[i + 2] = b;
        p[i + 3] = a;
    }
    return p;
}

bool GLStateSnapshot::operator==(const GLStateSnapshot& o) const {
    return viewport == o.viewport && drawFbo == o.drawFbo && readFbo == o.readFbo && program == o.program &&
           activeTexture == o.activeTexture && vertexArray == o.vertexArray && arrayBuffer == o.arrayBuffer &&
           textureOnUnit == o.textureOnUnit && blend == o.blend && depth == o.depth && scissor == o.scissor &&
           scissorBox == o.scissorBox && clearColor == o.clearColor;
}

std::string GLStateSnapshot::Describe() const {
    std::ostringstream s;
    s << "viewport " << viewport[0] << "," << viewport[1] << "," << viewport[2] << "," << viewport[3]
      << " draw " << drawFbo << " read " << readFbo << " program " << program << " active 0x" << std::hex
      << activeTexture << std::dec << " vao " << vertexArray << " buffer " << arrayBuffer << " units";
    for (GLint t : textureOnUnit) s << " " << t;
    s << " blend " << int(blend) << " depth " << int(depth) << " scissor " << int(scissor) << " clear "
      << clearColor[0] << "," << clearColor[1] << "," << clearColor[2] << "," << clearColor[3];
    return s.str();
}

GLStateSnapshot CaptureGLState() {
    GLStateSnapshot s;
    glGetIntegerv(GL_VIEWPORT, s.viewport.data());
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.drawFbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.readFbo);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    // Must be read before the loop below, which changes the active unit to reach each unit's
    // binding. The line after the loop puts it back, so taking a snapshot changes nothing.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.arrayBuffer);
    for (int unit = 0; unit < 16; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.textureOnUnit[size_t(unit)]);
    }
    glActiveTexture(GLenum(s.activeTexture));
    s.blend = glIsEnabled(GL_BLEND);
    s.depth = glIsEnabled(GL_DEPTH_TEST);
    s.scissor = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, s.scissorBox.data());
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColor.data());
    return s;
}

bool GLObjectCounts::operator==(const GLObjectCounts& o) const {
    return textures == o.textures && framebuffers == o.framebuffers && programs == o.programs &&
           shaders == o.shaders && buffers == o.buffers && vertexArrays == o.vertexArrays && queries == o.queries;
}

std::string GLObjectCounts::Describe() const {
    std::ostringstream s;
    s << "textures " << textures << " framebuffers " << framebuffers << " programs " << programs << " shaders "
      << shaders << " buffers " << buffers << " vertex arrays " << vertexArrays << " queries " << queries;
    return s.str();
}

// Tries each name from 1 to the limit, so objects with higher names are not counted. A name that
// was generated but not yet bound does not count as a texture, framebuffer, buffer, vertex array
// or query. The totals are meant for comparing two moments in one context.
GLObjectCounts CountGLObjects(GLuint limit) {
    GLObjectCounts c;
    for (GLuint name = 1; name <= limit; ++name) {
        c.textures += glIsTexture(name) ? 1 : 0;
        c.framebuffers += glIsFramebuffer(name) ? 1 : 0;
        c.programs += glIsProgram(name) ? 1 : 0;
        c.shaders += glIsShader(name) ? 1 : 0;
        c.buffers += glIsBuffer(name) ? 1 : 0;
        c.vertexArrays += glIsVertexArray(name) ? 1 : 0;
        c.queries += glIsQuery(name) ? 1 : 0;
    }
    return c;
}

// Keeps the earliest error, which is usually the cause of the later ones, and reads on until none
// is left so that the next check starts fresh.
GLenum DrainGLErrors() {
    GLenum first = GL_NO_ERROR;
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
        if (first == GL_NO_ERROR) first = e;
    return first;
}

const char* HostHabitName(HostHabit habit) {
    switch (habit) {
        case HostHabit::Careful: return "Careful";
        case HostHabit::StateBoundOnEntry: return "StateBoundOnEntry";
        case HostHabit::ErrorPendingOnEntry: return "ErrorPendingOnEntry";
        case HostHabit::InstantiateBeforeInitialise: return "InstantiateBeforeInitialise";
        case HostHabit::DeinitialiseWithInstancesAlive: return "DeinitialiseWithInstancesAlive";
        case HostHabit::NoTimeBeatOrResize: return "NoTimeBeatOrResize";
        case HostHabit::RecreateOnSizeChange: return "RecreateOnSizeChange";
        case HostHabit::SetTimeByValue: return "SetTimeByValue";
    }
    // Reached only for a value outside the enumerators. Without a default case, compilers can warn
    // when a new habit lacks a name.
    return "?";
}

namespace {

// Builds a small program that paints magenta, standing for one the host left bound. The shaders
// are detached and deleted after linking, so the program is the only object left for the caller to
// delete.
GLuint CompileHostProgram() {
    const char* vs = "#version 410 core\nlayout(location = 0) in vec4 p;\nvoid main() { gl_Position = p; }\n";
    const char* fs = "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1.0, 0.0, 1.0, 1.0); }\n";
    const GLuint v = glCreateShader(GL_VERTEX_SHADER), f = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(v, 1, &vs, nullptr);
    glShaderSource(f, 1, &fs, nullptr);
    glCompileShader(v);
    glCompileShader(f);
    const GLuint program = glCreateProgram();
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    glDetachShader(program, v);
    glDetachShader(program, f);
    glDeleteShader(v);
    glDeleteShader(f);
    return program;
}

}  // namespace

// Only the bound-state habit needs GL objects; the others return at once and the destructor finds
// nothing to delete.
HabitHost::HabitHost(const PluginLibrary& plugin, HostHabit habit) : plugin_(plugin), habit_(habit) {
    if (habit_ != HostHabit::StateBoundOnEntry) return;
    program_ = CompileHostProgram();
    glGenVertexArrays(1, &vertexArray_);
    const float red[4] = {1.f, 0.f, 0.f, 1.f};
    glGenTextures(1, &texture_);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // GL converts the floats to the byte texture, giving one opaque red texel that would be easy
    // to notice if it showed up in the output.
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(GL_RGBA8), 1, 1, 0, GL_RGBA, GL_FLOAT, red);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
}

HabitHost::~HabitHost() {
    // The instance goes first, while the plugin reference and the GL context it uses are still in
    // service.
    End();
    if (program_) glDeleteProgram(program_);
    if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
    if (texture_) glDeleteTextures(1, &texture_);
}

// Returns null when initialisation or instantiation fails. Initialising first is the usual order;
// one habit does it after creating the instance and does not look at the result.
FFInstanceID HabitHost::Start(FFUInt32 width, FFUInt32 height) {
    const bool initialiseFirst = habit_ != HostHabit::InstantiateBeforeInitialise;
    // Such a host has just loaded the plugin: nothing has made the prototype yet.
    if (!initialiseFirst) plugin_.Call(FF_DEINITIALISE, 0);
    if (initialiseFirst && plugin_.Call(FF_INITIALISE_V2, 0).UIntValue != FF_SUCCESS) return nullptr;
    instance_ = plugin_.Instantiate(width, height);
    if (!initialiseFirst) plugin_.Call(FF_INITIALISE_V2, 0);
    if (instance_ && habit_ == HostHabit::Careful) plugin_.Call(FF_CONNECT, 0, instance_);
    return instance_;
}

// Runs one host frame: send time and beat, bind the target, take the entry snapshot, process, take
// the exit snapshot, collect errors. Comparing the two snapshots shows what the plugin left
// changed, so nothing of the host's own may alter that state between them.
FFUInt32 HabitHost::Frame(const FFGLTextureStruct& input, const HostTarget& target, double seconds, GLenum* hostError) {
    switch (habit_) {
        case HostHabit::NoTimeBeatOrResize: break;
        case HostHabit::SetTimeByValue: {
            // Sends the time as float bits in the integer field, where SetTime sends a pointer to
            // a double. The plugin has to cope with either form.
            const float asFloat = float(seconds);
            FFUInt32 bits;
            std::memcpy(&bits, &asFloat, sizeof(bits));
            plugin_.Call(FF_SET_TIME, bits, instance_);
            break;
        }
        default:
            plugin_.SetTime(instance_, seconds);
            // At 120 beats per minute a bar of four beats lasts 2 seconds, so the phase is half
            // the time without its whole part: 3 seconds gives 0.5.
            plugin_.SetBeat(instance_, 120.f, float(std::fmod(seconds * 0.5, 1.0)));
            break;
    }
    // Repeated before every frame, so processing has to work for a live instance after the plugin
    // has been deinitialised.
    if (habit_ == HostHabit::DeinitialiseWithInstancesAlive) plugin_.Call(FF_DEINITIALISE, 0, instance_);
    target.Bind();
    if (habit_ == HostHabit::StateBoundOnEntry) {
        glUseProgram(program_);
        glBindVertexArray(vertexArray_);
        glActiveTexture(GL_TEXTURE0);
        // The plugin starts with a foreign program, vertex array and texture bound, which it must
        // neither draw with by accident nor leave replaced.
        glBindTexture(GL_TEXTURE_2D, texture_);
    }
    entry_ = CaptureGLState();
    // An unknown capability raises GL_INVALID_ENUM and changes no state, so the entry snapshot
    // stays true while the plugin starts with an error pending.
    if (habit_ == HostHabit::ErrorPendingOnEntry) glEnable(GLenum(0x1234));  // careless core-profile call
    const FFUInt32 result = plugin_.Process(instance_, &input, target.Fbo());
    exit_ = CaptureGLState();
    // Includes the error this host may have raised itself, if the plugin has not already read it.
    // Draining it here keeps it out of the next frame.
    const GLenum error = DrainGLErrors();
    if (hostError) *hostError = error;
    if (habit_ == HostHabit::StateBoundOnEntry) {
        // Done after the exit snapshot; any earlier and it would look like a change made by the
        // plugin.
        glUseProgram(0);
        glBindVertexArray(0);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    return result;
}

// The return value means the host may carry on. A host that sends no resize reports true without
// telling the plugin anything.
bool HabitHost::ChangeSize(FFUInt32 width, FFUInt32 height) {
    if (habit_ == HostHabit::NoTimeBeatOrResize) return true;
    if (habit_ != HostHabit::RecreateOnSizeChange) return plugin_.Resize(instance_, width, height) == FF_SUCCESS;
    // The old id is dead after this, and the new instance has not been given the parameters set on
    // the old one, so the caller must set them again.
    plugin_.Deinstantiate(instance_);
    instance_ = plugin_.Instantiate(width, height);
    return instance_ != nullptr;
}

// Can be called more than once: clearing the instance makes the destructor's call do nothing after
// an explicit End. The instance is removed before the plugin is deinitialised.
void HabitHost::End() {
    if (!instance_) return;
    plugin_.Deinstantiate(instance_);
    instance_ = nullptr;
    plugin_.Call(FF_DEINITIALISE, 0);
}

// The id is an untyped pointer, and dynamic_cast cannot start from one, so it first becomes the
// plugin base class. The result is null for a null id or a plugin that is not built on FXBase.
FXBase* FrameworkOf(FFInstanceID instance) { return dynamic_cast<FXBase*>(static_cast<CFFGLPlugin*>(instance)); }

}  // namespace testsupport
