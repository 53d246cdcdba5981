/*
 * Drives the plugin through its single entry point, plugMain, and owns the textures and
 * framebuffers it reads and draws. Requests are packed into an FFMixed by two small helpers, and
 * each Instance passes its handle along with them. A parameter is set by looking up its index by
 * name and sending the value's bits; a frame is rendered by passing an input record and a target
 * framebuffer. Everything here needs a current GL context with its functions loaded.
 */
#include "bench/bench_host.h"

#include "framework/fx_base.h"

#include <cstring>

// The plugin's exported entry point, linked into the benchmark.
extern "C" FFMixed FFGL_CALL plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID);

namespace bench {
namespace {

FFMixed Call(FFUInt32 code, void* pointer, FFInstanceID instance = nullptr) {
    FFMixed in;
    in.PointerValue = pointer;
    return plugMain(code, in, instance);
}

FFMixed CallNumber(FFUInt32 code, FFUInt32 value, FFInstanceID instance = nullptr) {
    FFMixed in;
    // Clears the full pointer-sized union first, as the 32-bit number written next covers only
    // part of it on 64-bit builds.
    in.PointerValue = nullptr;
    in.UIntValue = value;
    return plugMain(code, in, instance);
}

// Asks the plugin for its names one by one on every call and returns the first exact match, or -1.
int ParamIndex(const std::string& name) {
    const FFUInt32 count = CallNumber(FF_GET_NUM_PARAMETERS, 0).UIntValue;
    // FF_FAIL is a huge unsigned number, so without this test a failed count would run the loop
    // billions of times.
    for (FFUInt32 i = 0; i < count && count != FF_FAIL; ++i) {
        const char* n = static_cast<const char*>(CallNumber(FF_GET_PARAMETER_NAME, i).PointerValue);
        if (n && name == n) return int(i);
    }
    return -1;
}

GLuint MakeTexture(int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Only level 0 exists, and the default minifying filter expects mipmaps, which would leave the
    // texture incomplete when sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

GLuint MakeFramebuffer(GLuint texture) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return fbo;
}

// Unlisted formats count as 4 bytes, so totals that include them are estimates.
int BytesPerTexel(GLint format) {
    switch (GLenum(format)) {
        case GL_RGBA8: return 4;
        case GL_RGBA16F: return 8;
        case GL_RGBA32F: return 16;
        case 0x8D70: return 16;  // GL_RGBA32UI
        case 0x8236: return 4;   // GL_R32UI
        case 0x822D: return 2;   // GL_R16F
        default: return 4;
    }
}

}  // namespace

Instance::Instance(int width, int height) {
    FFGLViewportStruct viewport{0, 0, FFUInt32(width), FFUInt32(height)};
    void* id = Call(FF_INSTANTIATE_GL, &viewport).PointerValue;
    // Failure becomes null, the one value that Ok() and the destructor test for.
    id_ = id == FF_FAIL_POINTER ? nullptr : id;
}

Instance::~Instance() {
    if (id_) CallNumber(FF_DEINSTANTIATE_GL, 0, id_);
}

bool Instance::Set(const std::string& name, float value) {
    const int index = ParamIndex(name);
    if (index < 0) return false;
    SetParameterStruct s{};
    s.ParameterNumber = FFUInt32(index);
    s.NewParameterValue.PointerValue = nullptr;
    // The float travels as raw bits in the integer field: 1.0f arrives as 0x3F800000, not as 1.
    std::memcpy(&s.NewParameterValue.UIntValue, &value, 4);
    return Call(FF_SET_PARAMETER, &s, id_).UIntValue == FF_SUCCESS;
}

bool Instance::Set(const std::vector<Setting>& settings) {
    bool ok = true;
    // Set comes before "&& ok" so that later settings are still applied after one fails.
    for (const Setting& s : settings) ok = Set(s.first, s.second) && ok;
    return ok;
}

void Instance::SetTime(double seconds) { Call(FF_SET_TIME, &seconds, id_); }

void Instance::UseFaithfulPaths() {
    // The plugin is linked into this program: the instance handle is its plugin object.
    if (auto* fx = dynamic_cast<FXBase*>(static_cast<CFFGLPlugin*>(id_))) fx->UseFaithfulPathsForTesting(true);
}

void Instance::UseFaithfulPhysics() {
    if (auto* fx = dynamic_cast<FXBase*>(static_cast<CFFGLPlugin*>(id_))) fx->UseFaithfulPhysicsForTesting(true);
}

// Null when instantiation failed or the plugin object is not an FXBase.
const FXBase* Instance::Framework() const {
    return dynamic_cast<const FXBase*>(static_cast<const CFFGLPlugin*>(id_));
}

bool Instance::Process(const FFGLTextureStruct& input, GLuint fbo, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
    return ProcessAsBound(input, fbo);
}

// Here fbo is only reported as HostFBO and nothing is bound, so a caller can count the plugin's GL
// calls alone.
bool Instance::ProcessAsBound(const FFGLTextureStruct& input, GLuint fbo) {
    // The frame struct takes non-const pointers, so it gets a local copy that lives until the call
    // returns.
    FFGLTextureStruct record = input;
    FFGLTextureStruct* inputs[1] = {&record};
    ProcessOpenGLStruct frame{};
    frame.numInputTextures = 1;
    frame.inputTextures = inputs;
    frame.HostFBO = fbo;
    return Call(FF_PROCESS_OPENGL, &frame, id_).UIntValue == FF_SUCCESS;
}

Surfaces::Surfaces(int width, int height) : width_(width), height_(height) {
    inputTexture_ = MakeTexture(width, height);
    inputFbo_ = MakeFramebuffer(inputTexture_);
    outputTexture_ = MakeTexture(width, height);
    outputFbo_ = MakeFramebuffer(outputTexture_);
}

Surfaces::~Surfaces() {
    glDeleteFramebuffers(1, &inputFbo_);
    glDeleteFramebuffers(1, &outputFbo_);
    glDeleteTextures(1, &inputTexture_);
    glDeleteTextures(1, &outputTexture_);
}

FFGLTextureStruct Surfaces::InputRecord() const {
    return FFGLTextureStruct{FFUInt32(width_), FFUInt32(height_), FFUInt32(width_), FFUInt32(height_), inputTexture_};
}

void Surfaces::BindOutput() const {
    glBindFramebuffer(GL_FRAMEBUFFER, outputFbo_);
    glViewport(0, 0, width_, height_);
}

double TextureBytes(GLuint limit) {
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    double bytes = 0.0;
    for (GLuint name = 1; name <= limit; ++name) {
        // Skips unused names, and generated names never bound, which have no storage yet.
        if (!glIsTexture(name)) continue;
        glBindTexture(GL_TEXTURE_2D, name);
        GLint w = 0, h = 0, format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        // Summed in double because a 32-bit int would overflow: a 7680 × 4320 RGBA32F texture
        // takes 530,841,600 bytes, so five exceed its range.
        bytes += double(w) * double(h) * BytesPerTexel(format);
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    // Empties the GL error queue, including errors raised before this function was called.
    while (glGetError() != GL_NO_ERROR) {
    }
    return bytes;
}

}  // namespace bench
