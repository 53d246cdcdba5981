// A tiny FFGL 2.x effect used to test the host tool. It speaks plugMain directly and does
// what a test can predict exactly: the straight colour is mixed towards its inverse by
// "Strength", scaled by "Gain", optionally tinted ("Tint_Mode"), premultiplied again; with
// "Marker" on, the bottom framebuffer row is painted opaque green so that a host that
// forgets GL's bottom-left origin is caught. FIXTURE_FAIL_INSTANTIATE in the environment
// makes every instantiation fail; FIXTURE_LEAVE_GL_ERROR makes every frame leave a GL
// error behind. "Show_Time" paints every pixel with the host's clock:
// red = host time in seconds, green = bar phase, blue = tempo / 1000.
#include "ffgl/ffgl_abi.h"
#include "platform/gl_api.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Host requests enter through plugMain, which answers questions about the plugin from constant
// tables and sends work on one effect to a heap-allocated Instance whose address serves as the
// host's id. The parameter table drives index checks, defaults, ranges and the uniforms uploaded
// per frame, so its order is part of the interface. Setting a parameter, the time or the beat only
// stores a value; nothing reaches GL until the next frame is processed. Instantiation comes first
// and builds the shader program with the host's GL context current, and deinstantiation, under the
// same condition, frees the program and the Instance.
struct Param {
    const char* name;
    const char* displayName;
    FFUInt32 type;
    float minimum, maximum, defaultValue;
    const char* const* labels;
    FFUInt32 labelCount;
};

// A label's position is the option's value, and the fragment shader tests that number: 1 forces
// red to full, 2 halves blue. Reordering the labels means changing the shader's thresholds too.
const char* const kTintLabels[] = {"None", "Red", "Half Blue"};
// A row's position is the index hosts use. The first string is also the uniform's name in the
// fragment shader, so a rename must be made in both places. For the option row, the maximum of 2
// is the last index into its three labels.
const Param kParams[] = {
    {"Strength", "Strength", FF_TYPE_STANDARD, 0.0f, 1.0f, 1.0f, nullptr, 0},
    {"Gain", "Gain", FF_TYPE_STANDARD, 0.0f, 4.0f, 1.0f, nullptr, 0},
    {"Tint_Mode", "Tint Mode", FF_TYPE_OPTION, 0.0f, 2.0f, 0.0f, kTintLabels, 3},
    {"Marker", "Marker", FF_TYPE_BOOLEAN, 0.0f, 1.0f, 0.0f, nullptr, 0},
    {"Show_Time", "Show Time", FF_TYPE_BOOLEAN, 0.0f, 1.0f, 0.0f, nullptr, 0},
};
// Derived from the table, so a new row also enlarges the value array in Instance and extends the
// default and uniform loops.
constexpr FFUInt32 kParamCount = sizeof kParams / sizeof kParams[0];

// Draws one oversized triangle without any vertex buffer. Vertex IDs 0, 1 and 2 give p = (0,0),
// (2,0) and (0,2), hence corners (-1,-1), (3,-1) and (-1,3), which cover the viewport while uv
// runs from 0 to 1 across its visible part.
const char* const kVertexShader = R"(#version 410 core
out vec2 uv;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
})";

// The alpha test avoids dividing by zero on transparent pixels. Clamping comes before the
// multiplication by alpha, so colour cannot exceed alpha: straight 0.25 at alpha 0.5 with full
// Strength and Gain 1 inverts to 0.75 and is written as 0.375. Pixel centres of the bottom row
// have y = 0.5, so only that row passes the marker test. The clock is written last and therefore
// replaces the marker as well.
const char* const kFragmentShader = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform float Strength, Gain, Tint_Mode, Marker, Show_Time;
uniform vec3 hostClock;
void main() {
    vec4 s4 = texture(inputTexture, uv * maxUV);
    vec3 s = s4.a > 1e-4 ? s4.rgb / s4.a : vec3(0.0);
    vec3 c = mix(s, 1.0 - s, Strength) * Gain;
    if (Tint_Mode > 0.5 && Tint_Mode < 1.5) c.r = 1.0;
    if (Tint_Mode > 1.5) c.b *= 0.5;
    fragColor = vec4(clamp(c, 0.0, 1.0) * s4.a, s4.a);
    if (Marker > 0.5 && gl_FragCoord.y < 1.0) fragColor = vec4(0.0, 1.0, 0.0, 1.0);
    if (Show_Time > 0.5) fragColor = vec4(hostClock, 1.0);
})";

struct Instance {
    float values[kParamCount];
    double hostTime = 0.0;
    // Used until the host sends its own beat; with the clock display on, blue is then 120 / 1000 =
    // 0.12.
    SetBeatinfoStruct beat = {120.0f, 0.0f};
    GLuint program = 0;
    GLuint vertexArray = 0;
};

// The host is given this object's address, not a copy, so it must have static lifetime.
PluginInfoStruct gInfo = {2, 1, {'F', 'X', 'T', '1'}, "Fixture Invert", FF_EFFECT};
PluginExtendedInfoStruct gExtendedInfo = {1, 0, "", "", 0, nullptr};

// The whole pointer is cleared first because the integer fills only 32 bits of the union; on a
// 64-bit build the other half would otherwise be indeterminate.
FFMixed Number(FFUInt32 v) {
    FFMixed m;
    m.PointerValue = nullptr;
    m.UIntValue = v;
    return m;
}
FFMixed Pointer(const void* p) {
    FFMixed m;
    m.PointerValue = const_cast<void*>(p);
    return m;
}
// Floats cross the interface as their raw bits inside an integer: 1.0f travels as 0x3F800000,
// where a plain conversion would send 1. Float() is the inverse.
FFUInt32 Bits(float f) {
    FFUInt32 b;
    std::memcpy(&b, &f, 4);
    return b;
}
float Float(FFUInt32 b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

// Returns 0 on failure. A shader that did not compile also makes the link fail, so the single link
// check covers both stages.
GLuint CompileProgram() {
    GLuint program = glCreateProgram();
    for (auto [type, text] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, kVertexShader},
                              std::pair<GLenum, const char*>{GL_FRAGMENT_SHADER, kFragmentShader}}) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        // Only marks the shader for deletion; GL keeps it while it is attached, and it goes away
        // with the program.
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

FFMixed Instantiate(const FFGLViewportStruct* viewport) {
    if (!viewport || std::getenv("FIXTURE_FAIL_INSTANTIATE")) return Pointer(FF_FAIL_POINTER);
    // Must precede every gl call, including those in CompileProgram.
    if (!platform::LoadGLFunctions()) return Pointer(FF_FAIL_POINTER);
    auto* instance = new Instance();
    for (FFUInt32 i = 0; i < kParamCount; ++i) instance->values[i] = kParams[i].defaultValue;
    instance->program = CompileProgram();
    if (!instance->program) {
        delete instance;
        return Pointer(FF_FAIL_POINTER);
    }
    // A core profile context refuses to draw without a bound vertex array, even though the shader
    // reads no attributes.
    glGenVertexArrays(1, &instance->vertexArray);
    return Pointer(instance);
}

// Draws into the host's framebuffer and sets no viewport, so the host's current one decides the
// area covered. Program, texture and vertex array are unbound afterwards, while the framebuffer
// stays bound.
FFResult Process(Instance* instance, const ProcessOpenGLStruct* process) {
    if (!process || process->numInputTextures < 1 || !process->inputTextures[0]) return FF_FAIL;
    const FFGLTextureStruct& input = *process->inputTextures[0];
    glBindFramebuffer(GL_FRAMEBUFFER, process->HostFBO);
    glUseProgram(instance->program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, input.Handle);
    glUniform1i(glGetUniformLocation(instance->program, "inputTexture"), 0);
    // The image may fill only part of its texture: 100 used pixels out of 128 give 0.78125, which
    // keeps sampling off the unused border.
    glUniform2f(glGetUniformLocation(instance->program, "maxUV"), float(input.Width) / float(input.HardwareWidth),
                float(input.Height) / float(input.HardwareHeight));
    for (FFUInt32 i = 0; i < kParamCount; ++i)
        glUniform1f(glGetUniformLocation(instance->program, kParams[i].name), instance->values[i]);
    glUniform3f(glGetUniformLocation(instance->program, "hostClock"), float(instance->hostTime),
                instance->beat.barPhase, instance->beat.bpm / 1000.0f);
    glBindVertexArray(instance->vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    // A careless plugin: an invalid target leaves GL_INVALID_ENUM pending for the host.
    if (std::getenv("FIXTURE_LEAVE_GL_ERROR")) glBindTexture(0x1234, 0);
    return FF_SUCCESS;
}

// The index is unsigned, so one comparison rejects everything outside the table.
const Param* ParamAt(FFUInt32 index) { return index < kParamCount ? &kParams[index] : nullptr; }

}  // namespace

// Two switches split the codes: the first serves requests that can be answered without an
// Instance, the second is reached only with a non-null id.
extern "C" __attribute__((visibility("default"))) FFMixed plugMain(FFUInt32 code, FFMixed input,
                                                                   FFInstanceID id) {
    auto* instance = static_cast<Instance*>(id);
    // Meaningful only for codes whose input is a number; the others read the same union as a
    // pointer.
    const FFUInt32 index = input.UIntValue;
    switch (code) {
        case FF_GET_INFO: return Pointer(&gInfo);
        case FF_GET_EXTENDED_INFO: return Pointer(&gExtendedInfo);
        case FF_INITIALISE_V2:
        case FF_DEINITIALISE: return Number(FF_SUCCESS);
        case FF_GET_NUM_PARAMETERS: return Number(kParamCount);
        case FF_GET_PARAMETER_NAME: return ParamAt(index) ? Pointer(kParams[index].name) : Pointer(nullptr);
        case FF_GET_PARAMETER_TYPE: return Number(ParamAt(index) ? kParams[index].type : FF_FAIL);
        case FF_GET_PARAMETER_DEFAULT: return Number(ParamAt(index) ? Bits(kParams[index].defaultValue) : FF_FAIL);
        case FF_GET_RANGE: {
            auto* range = static_cast<GetRangeStruct*>(input.PointerValue);
            if (!range || !ParamAt(range->parameterNumber)) return Number(FF_FAIL);
            range->range = {kParams[range->parameterNumber].minimum, kParams[range->parameterNumber].maximum};
            return Number(FF_SUCCESS);
        }
        case FF_GET_NUM_PARAMETER_ELEMENTS:
            if (!ParamAt(index)) return Number(FF_FAIL);
            return Number(kParams[index].type == FF_TYPE_OPTION ? kParams[index].labelCount : 1);
        case FF_GET_PARAMETER_ELEMENT_NAME:
        case FF_GET_PARAMETER_ELEMENT_VALUE: {
            auto* element = static_cast<GetParameterElementNameStruct*>(input.PointerValue);
            const Param* p = element ? ParamAt(element->ParameterNumber) : nullptr;
            // Parameters without labels have a count of 0, so this test also keeps their null
            // label pointer from being read.
            const bool valid = p && element->ElementNumber < p->labelCount;
            if (code == FF_GET_PARAMETER_ELEMENT_NAME) return Pointer(valid ? p->labels[element->ElementNumber] : nullptr);
            // An option element's value is its index as float bits, so "Half Blue" reports 2.0.
            return Number(valid ? Bits(float(element->ElementNumber)) : FF_FAIL);
        }
        case FF_GET_PARAMETER_DISPLAY_NAME: {
            auto* query = static_cast<GetStringStruct*>(input.PointerValue);
            if (!instance || !query || !ParamAt(query->parameterNumber) || query->maxToWrite == 0)
                return Number(FF_FAIL);
            std::strncpy(query->stringBuffer, kParams[query->parameterNumber].displayName, query->maxToWrite);
            return Number(FF_SUCCESS);
        }
        case FF_GET_PLUGIN_CAPS:
            switch (index) {
                case FF_CAP_SET_TIME: return Number(FF_TRUE);
                // Equal minimum and maximum tell the host to supply exactly one input.
                case FF_CAP_MINIMUM_INPUT_FRAMES:
                case FF_CAP_MAXIMUM_INPUT_FRAMES: return Number(1);
                default: return Number(FF_FALSE);
            }
        case FF_INSTANTIATE_GL: return Instantiate(static_cast<const FFGLViewportStruct*>(input.PointerValue));
        default: break;
    }
    if (!instance) return Number(FF_FAIL);
    switch (code) {
        case FF_DEINSTANTIATE_GL:
            // The GL objects go first, because their names are stored in the Instance deleted
            // below.
            glDeleteProgram(instance->program);
            glDeleteVertexArrays(1, &instance->vertexArray);
            delete instance;
            return Number(FF_SUCCESS);
        case FF_SET_PARAMETER: {
            auto* set = static_cast<SetParameterStruct*>(input.PointerValue);
            if (!set || !ParamAt(set->ParameterNumber)) return Number(FF_FAIL);
            // Stored as received, without clamping to the table's range.
            instance->values[set->ParameterNumber] = Float(set->NewParameterValue.UIntValue);
            return Number(FF_SUCCESS);
        }
        case FF_GET_PARAMETER: return Number(ParamAt(index) ? Bits(instance->values[index]) : FF_FAIL);
        case FF_GET_INPUT_STATUS: return Number(index == 0 ? 1 : FF_FAIL);
        case FF_SET_TIME:
            if (!input.PointerValue) return Number(FF_FAIL);
            instance->hostTime = *static_cast<const double*>(input.PointerValue);
            return Number(FF_SUCCESS);
        case FF_SET_BEAT_INFO:
            if (!input.PointerValue) return Number(FF_FAIL);
            instance->beat = *static_cast<const SetBeatinfoStruct*>(input.PointerValue);
            return Number(FF_SUCCESS);
        case FF_PROCESS_OPENGL:
            return Number(Process(instance, static_cast<const ProcessOpenGLStruct*>(input.PointerValue)));
        default: return Number(FF_FAIL);
    }
}
