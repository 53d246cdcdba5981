// libFuzzer harness over plugMain. Each input is a program of host requests: function
// codes 0 to 60 with null, numeric, float or structure arguments built from the input
// (viewports of 0, 1 x 16384 and 16384 x 16384, odd input records and texture names,
// parameter values such as NaN, infinities, +-3.4e38 and denormals), on no instance, live
// instances or a stale one, instances set up with debris on or left as made, deinitialise
// and initialise in any order. After every call no GL error may be pending; after every
// process call the host's GL state must be as the frame promises and the output must hold
// no colour above alpha. A violation aborts.
#include "ffgl/dispatch.h"
#include "ffgl/ffgl_abi.h"
#include "platform/gl_api.h"
#include "platform/headless_egl.h"
#include "platform/readable_memory.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int kTargetSize = 16;
constexpr int kSlots = 3;

[[noreturn]] void Violation(const char* what, unsigned code) {
    std::fprintf(stderr, "plugMain fuzz: %s (code %u)\n", what, code);
    std::abort();
}

// The host side: one context, a framebuffer it draws into and a few input pictures.
struct Host {
    std::unique_ptr<platform::EglContext> context;
    GLuint fbo = 0, fboTexture = 0;
    GLuint inputs[3] = {};
    int inputSize[3][2] = {{8, 8}, {1, 1}, {33, 7}};
    FFInstanceID keeper = nullptr;  // keeps the shared programs compiled, as in a composition

    Host() {
        context = platform::EglContext::Create();
        if (!context || !context->MakeCurrent() || !platform::LoadGLFunctions()) Violation("no GL context", 0);
        fboTexture = MakeTexture(kTargetSize, kTargetSize, 0.f);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fboTexture, 0);
        for (int i = 0; i < 3; ++i) inputs[i] = MakeTexture(inputSize[i][0], inputSize[i][1], 0.6f);
    }

    // Premultiplied pictures: colour never above alpha.
    static GLuint MakeTexture(int w, int h, float alpha) {
        std::vector<unsigned char> px(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char* p = &px[(size_t(y) * w + x) * 4];
                const float a = alpha * (0.25f + 0.75f * float(x + 1) / float(w));
                p[3] = (unsigned char)(a * 255.f);
                p[0] = (unsigned char)(p[3] * (y % 3) / 2);
                p[1] = (unsigned char)(p[3] * ((x + y) % 2));
                p[2] = (unsigned char)(p[3] / 3);
            }
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(GL_RGBA8), w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
        return t;
    }

    void BindTarget() const {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, kTargetSize, kTargetSize);
        glActiveTexture(GL_TEXTURE0);
    }
};

// The pointer-sized words of a raw structure stand for what a careless host passes: null,
// small numbers and addresses nothing is mapped at, which the plugin's probes must refuse.
// A word that happens to point into readable memory is moved off it. Such a word passes
// every probe, as a host's genuine pointer does, and then stands for a promise about how
// far the memory behind it reaches that no probe can check; the sanitizer would report the
// harness's broken promise, not the plugin. The words come there more often than chance
// suggests: AddressSanitizer's shadow is mapped readable and covers a sixteenth of the
// address space, and libFuzzer copies values the plugin compares against, such as
// instance addresses, into its inputs.
void KeepPointersOffReadableMemory(unsigned char (&raw)[64]) {
    for (std::size_t at = 0; at + sizeof(std::uint64_t) <= sizeof raw; at += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, raw + at, sizeof word);
        if (platform::IsReadableMemory(reinterpret_cast<const void*>(std::uintptr_t(word)), 1)) word &= 0xFFFFu;
        std::memcpy(raw + at, &word, sizeof word);
    }
}

FFMixed Call(FFUInt32 code, void* pointer, FFUInt32 number, bool byPointer, FFInstanceID id) {
    FFMixed in;
    in.PointerValue = nullptr;
    if (byPointer)
        in.PointerValue = pointer;
    else
        in.UIntValue = number;
    return ffgl::Dispatch(code, in, id);
}

Host& TheHost() {
    static Host host;
    return host;
}

float OddFloat(FuzzedDataProvider& in) {
    const float table[] = {0.f,
                           1.f,
                           0.5f,
                           -1.f,
                           2.f,
                           3.f,
                           3e9f,
                           -3e9f,
                           3.4e38f,
                           -3.4e38f,
                           std::numeric_limits<float>::denorm_min(),
                           -std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           0.001f};
    if (in.ConsumeBool()) return table[in.ConsumeIntegralInRange<size_t>(0, sizeof(table) / sizeof(table[0]) - 1)];
    return in.ConsumeFloatingPoint<float>();
}

FFUInt32 OddSide(FuzzedDataProvider& in) {
    const FFUInt32 sides[] = {0, 1, 16, 16384, 31, 0xFFFFFFFFu};
    return in.ConsumeBool() ? sides[in.ConsumeIntegralInRange<size_t>(0, 5)] : in.ConsumeIntegral<FFUInt32>();
}

// Sets a parameter by its name, as a host's preset would.
void SetParamByName(FFInstanceID id, const char* name, float value) {
    const FFUInt32 count = ffgl::Dispatch(FF_GET_NUM_PARAMETERS, FFMixed{}, nullptr).UIntValue;
    for (FFUInt32 i = 0; i < count; ++i) {
        FFMixed in;
        in.UIntValue = i;
        const char* n = static_cast<const char*>(ffgl::Dispatch(FF_GET_PARAMETER_NAME, in, nullptr).PointerValue);
        if (!n || std::strcmp(n, name) != 0) continue;
        SetParameterStruct s{};
        s.ParameterNumber = i;
        std::memcpy(&s.NewParameterValue.UIntValue, &value, 4);
        Call(FF_SET_PARAMETER, &s, 0, true, id);
    }
}

// Debris on, from the person: the set-up a host's preset with debris makes right after
// instantiating. The material is any of the ten rows ("Auto" included).
void SwitchDebrisOn(FFInstanceID id, float material) {
    SetParamByName(id, "Scope", 1.f);
    SetParamByName(id, "Material", material);
    SetParamByName(id, "Debris", 0.8f);
}

void CheckAfterProcess(const Host& host, FFUInt32 result) {
    GLint viewport[4], draw = 0, read = 0, program = -1, active = 0;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    if (viewport[0] != 0 || viewport[1] != 0 || viewport[2] != kTargetSize || viewport[3] != kTargetSize)
        Violation("host viewport not restored", FF_PROCESS_OPENGL);
    if (GLuint(draw) != host.fbo || GLuint(read) != host.fbo) Violation("host framebuffer not restored", FF_PROCESS_OPENGL);
    if (program != 0) Violation("a program left bound", FF_PROCESS_OPENGL);
    if (active != GLint(GL_TEXTURE0)) Violation("texture unit 0 not active", FF_PROCESS_OPENGL);
    if (result != FF_SUCCESS) return;
    unsigned char px[kTargetSize * kTargetSize * 4];
    glReadPixels(0, 0, kTargetSize, kTargetSize, GL_RGBA, GL_UNSIGNED_BYTE, px);
    for (int i = 0; i < kTargetSize * kTargetSize * 4; i += 4)
        for (int c = 0; c < 3; ++c)
            if (px[i + c] > px[i + 3] + 1) Violation("colour above alpha in a successful frame", FF_PROCESS_OPENGL);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Host& host = TheHost();
    host.BindTarget();
    FFGLViewportStruct vp{0, 0, kTargetSize, kTargetSize};
    host.keeper = Call(FF_INSTANTIATE_GL, &vp, 0, true, nullptr).PointerValue;
    if (!host.keeper || host.keeper == FF_FAIL_POINTER) Violation("cannot instantiate", FF_INSTANTIATE_GL);
    // One frame with reveal, the scaled pass and debris builds the programs compiled on
    // first use.
    SetParamByName(host.keeper, "Motion_Mode", 1.f);
    SetParamByName(host.keeper, "Render_Scale", 3.f);
    SwitchDebrisOn(host.keeper, 2.f);
    FFGLTextureStruct record{8, 8, 8, 8, host.inputs[0]};
    FFGLTextureStruct* list[1] = {&record};
    ProcessOpenGLStruct frame{1, list, host.fbo};
    Call(FF_PROCESS_OPENGL, &frame, 0, true, host.keeper);
    while (glGetError() != GL_NO_ERROR) {
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Host& host = TheHost();
    FuzzedDataProvider in(data, size);
    FFInstanceID slots[kSlots] = {};
    int stale = 0;
    for (int step = 0; step < 24 && in.remaining_bytes() > 0; ++step) {
        const FFUInt32 code = in.ConsumeIntegralInRange<FFUInt32>(0, 60);
        FFInstanceID id = nullptr;
        switch (in.ConsumeIntegralInRange<int>(0, 4)) {
            case 0: id = nullptr; break;
            case 1: id = &stale; break;
            default: id = slots[in.ConsumeIntegralInRange<int>(0, kSlots - 1)]; break;
        }

        // The argument: a structure for the code, a raw number or null.
        FFGLViewportStruct viewport{in.ConsumeIntegral<FFUInt32>() % 4, 0, OddSide(in), OddSide(in)};
        SetParameterStruct setParam;
        std::memset(&setParam, 0, sizeof setParam);
        setParam.ParameterNumber = in.ConsumeIntegralInRange<FFUInt32>(0, 24);
        const float value = OddFloat(in);
        std::memcpy(&setParam.NewParameterValue.UIntValue, &value, 4);
        double time = in.ConsumeBool() ? double(OddFloat(in)) : in.ConsumeFloatingPoint<double>();
        SetBeatinfoStruct beat{OddFloat(in), OddFloat(in)};
        const int which = in.ConsumeIntegralInRange<int>(0, 2);
        FFGLTextureStruct record{OddSide(in) % 64, OddSide(in) % 64, OddSide(in) % 80, OddSide(in) % 80,
                                 in.ConsumeBool() ? host.inputs[which] : in.ConsumeIntegral<GLuint>() % 64};
        FFGLTextureStruct* list[2] = {&record, in.ConsumeBool() ? &record : nullptr};
        ProcessOpenGLStruct frame{in.ConsumeIntegralInRange<FFUInt32>(0, 2), in.ConsumeBool() ? list : nullptr, host.fbo};
        char text[32] = {};
        // Built field by field over zeroed bytes: brace initialisation leaves the padding
        // after parameterNumber as whatever the stack held, and read as another code's
        // structure (host info, for one) that padding becomes half of a pointer.
        GetStringStruct getString;
        std::memset(&getString, 0, sizeof getString);
        getString.parameterNumber = in.ConsumeIntegralInRange<FFUInt32>(0, 24);
        getString.stringBuffer = text;
        getString.maxToWrite = in.ConsumeIntegralInRange<FFUInt32>(0, sizeof(text));
        GetRangeStruct range{in.ConsumeIntegralInRange<FFUInt32>(0, 24), {0.f, 0.f}};
        // Host info as hosts send it: terminated strings or null ones.
        static const char kHostName[] = "Fuzz Host", kHostVersion[] = "7.1";
        SetHostinfoStruct hostInfo{in.ConsumeBool() ? kHostName : nullptr, in.ConsumeBool() ? kHostVersion : nullptr};
        // A thumbnail request asks for the size with no buffer, or passes a buffer of the
        // size an earlier request reported.
        std::vector<FFUInt32> thumbnailPixels;
        FFGLThumbnailStruct thumbnail;
        std::memset(&thumbnail, 0, sizeof thumbnail);
        if (code == FF_GET_THUMBNAIL && in.ConsumeBool()) {
            Call(FF_GET_THUMBNAIL, &thumbnail, 0, true, nullptr);
            thumbnailPixels.resize(size_t(thumbnail.width) * thumbnail.height + 1);
            thumbnail.rgbaPixelBuffer = thumbnailPixels.data();
        }
        alignas(16) unsigned char raw[64];
        for (auto& b : raw) b = in.ConsumeIntegral<unsigned char>();
        KeepPointersOffReadableMemory(raw);

        void* pointer = nullptr;
        bool byPointer = true;
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: pointer = nullptr; break;
            case 1: byPointer = false; break;
            case 2: pointer = raw; break;
            default:
                switch (code) {
                    case FF_INSTANTIATE_GL:
                    case FF_RESIZE: pointer = &viewport; break;
                    case FF_SET_PARAMETER: pointer = &setParam; break;
                    case FF_SET_TIME: pointer = &time; break;
                    case FF_SET_BEAT_INFO: pointer = &beat; break;
                    case FF_PROCESS_OPENGL: pointer = &frame; break;
                    case FF_GET_RANGE: pointer = &range; break;
                    case FF_SET_HOST_INFO: pointer = &hostInfo; break;
                    case FF_GET_THUMBNAIL: pointer = &thumbnail; break;
                    default: pointer = &getString; break;
                }
        }
        FFUInt32 number = byPointer ? 0 : in.ConsumeIntegral<FFUInt32>();
        // A number passed where a pointer belongs is held to the same rule as raw words.
        if (platform::IsReadableMemory(reinterpret_cast<const void*>(std::uintptr_t(number)), 1)) number &= 0xFFFFu;

        host.BindTarget();
        if (code == FF_PROCESS_OPENGL) {
            glClearColor(0.f, 0.f, 0.f, 0.f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        const FFMixed result = Call(code, pointer, number, byPointer, id);
        if (glGetError() != GL_NO_ERROR) Violation("GL error left pending", code);
        if (code == FF_PROCESS_OPENGL && id && id != &stale) CheckAfterProcess(host, result.UIntValue);

        if (code == FF_INSTANTIATE_GL && result.PointerValue && result.PointerValue != FF_FAIL_POINTER) {
            FFInstanceID made = result.PointerValue;
            int free = -1;
            for (int s = 0; s < kSlots; ++s)
                if (!slots[s]) free = s;
            if (free < 0) {
                Call(FF_DEINSTANTIATE_GL, nullptr, 0, false, made);
            } else {
                slots[free] = made;
                if (in.ConsumeBool()) SwitchDebrisOn(made, float(in.ConsumeIntegralInRange<int>(1, 11)));
            }
        }
        if (code == FF_DEINSTANTIATE_GL && result.UIntValue == FF_SUCCESS) {
            for (auto& s : slots)
                if (s == id) s = nullptr;
        }
    }
    // The host ends the composition: every instance it made goes.
    for (auto& s : slots) {
        if (s && Call(FF_DEINSTANTIATE_GL, nullptr, 0, false, s).UIntValue != FF_SUCCESS)
            Violation("a live instance could not be de-instantiated", FF_DEINSTANTIATE_GL);
        s = nullptr;
    }
    if (glGetError() != GL_NO_ERROR) Violation("GL error left pending", FF_DEINSTANTIATE_GL);
    return 0;
}
