// plugMain request decoding.
//
// Global queries are answered from a prototype object, made on first need (hosts may
// query or instantiate before they initialise, or never initialise). Instance handles
// are checked against the set of live instances, and every pointer a host passes is
// checked for readable (and, where the plugin writes, writable) memory before use, so a stale handle or a raw number in place of
// a structure answers FF_FAIL instead of crashing the host.
#include "ffgl/dispatch.h"

#include "ffgl/plugin.h"
#include "ffgl/plugin_registration.h"
#include "platform/gl_api.h"
#include "platform/readable_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace ffgl {
namespace {

// Guards the prototype, the instance list and the log callback. It is not recursive, so
// Prototype() and LiveInstance(), which lock it themselves, must not be called while it is held.
std::mutex gStateMutex;
std::unique_ptr<CFFGLPlugin> gPrototype;
// These raw pointers own their objects: Instantiate() hands an instance over once it is fully set
// up, and Deinstantiate() takes it out and deletes it.
std::vector<CFFGLPlugin*> gInstances;
FFGLLogCallback gLogCallback = nullptr;

FFMixed Number(FFUInt32 value) {
    FFMixed m;
    // The number fills only 32 bits of the union. Clearing the pointer first keeps the upper half
    // of a 64-bit value from being indeterminate.
    m.PointerValue = nullptr;
    m.UIntValue = value;
    return m;
}

FFMixed Pointer(const void* p) {
    FFMixed m;
    m.PointerValue = const_cast<void*>(p);
    return m;
}

// The answer carries the float's bit pattern, not its rounded value: 1.0f travels as 0x3F800000,
// where a plain conversion would send the integer 1.
FFMixed Float(float value) {
    FFUInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return Number(bits);
}

// The inverse of Float(): the bits 0x3F000000 read back as 0.5.
float AsFloat(FFUInt32 bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Hosts hand structures at their natural alignment; a misaligned address is a raw number
// that happens to point into mapped memory, and reading a structure there is undefined.
template <typename T>
bool Aligned(const void* p) {
    // With an alignment of 8, address 4100 leaves 4 and is refused. Null leaves 0 and passes, so
    // this test alone does not rule it out.
    return reinterpret_cast<std::uintptr_t>(p) % alignof(T) == 0;
}

template <typename T>
const T* Structure(FFMixed input) {
    // The check covers the sizeof(T) bytes of the structure itself. A pointer stored inside it
    // needs its own check before use, as WriteString() and Thumbnail() do for their buffers.
    const void* p = input.PointerValue;
    return Aligned<T>(p) && platform::IsReadableMemory(p, sizeof(T)) ? static_cast<const T*>(p) : nullptr;
}

// A structure the plugin writes into: a read-only or no-access page is refused too.
template <typename T>
T* WritableStructure(FFMixed input) {
    void* p = input.PointerValue;
    return Aligned<T>(p) && platform::IsWritableMemory(p, sizeof(T)) ? static_cast<T*>(p) : nullptr;
}

CFFGLPlugin* Prototype() {
    // Held across the factory call, so that two threads asking at once cannot make two prototypes.
    // The factory therefore must not come back into code that takes this mutex.
    std::lock_guard<std::mutex> lock(gStateMutex);
    if (!gPrototype) {
        CFFGLPlugin* made = nullptr;
        // A failed factory leaves the prototype empty, so the next request that needs it tries
        // again.
        if (RegisteredPlugin().factory(&made) == FF_SUCCESS && made) gPrototype.reset(made);
    }
    return gPrototype.get();
}

CFFGLPlugin* LiveInstance(FFInstanceID id) {
    if (!id) return nullptr;
    std::lock_guard<std::mutex> lock(gStateMutex);
    // The handle is only compared as an address, not followed, so one whose object is already gone
    // can still be looked up.
    auto it = std::find(gInstances.begin(), gInstances.end(), static_cast<CFFGLPlugin*>(id));
    return it == gInstances.end() ? nullptr : *it;
}

ffglqs::Param* PrototypeParam(FFUInt32 index) {
    CFFGLPlugin* proto = Prototype();
    // Null covers a prototype that could not be made as well as a parameter it does not have;
    // callers answer both with one test.
    return proto ? proto->GetParamAt(index) : nullptr;
}

// The instance's own parameter when an instance is given, else the prototype's.
ffglqs::Param* ParamFor(FFInstanceID id, FFUInt32 index) {
    // An id that is null or not live falls through to the prototype instead of failing, so these
    // queries also work before any instance exists.
    if (CFFGLPlugin* inst = LiveInstance(id)) return inst->GetParamAt(index);
    return PrototypeParam(index);
}

bool IsTextType(FFUInt32 type) { return type == FF_TYPE_TEXT || type == FF_TYPE_FILE; }

// Builds an instance in a fixed order: viewport check, prototype, factory, default parameters, GL
// functions, InitGL. Every failure gives the fail pointer, and the handle joins the list only
// after the last step succeeds.
FFMixed Instantiate(FFMixed input) {
    const FFMixed fail = Pointer(FF_FAIL_POINTER);
    const auto* viewport = Structure<const FFGLViewportStruct>(input);
    if (!viewport) return fail;
    CFFGLPlugin* proto = Prototype();
    if (!proto) return fail;
    CFFGLPlugin* made = nullptr;
    if (RegisteredPlugin().factory(&made) != FF_SUCCESS || !made) return fail;
    // Owns the new object until it is listed, so each early return below destroys it.
    std::unique_ptr<CFFGLPlugin> instance(made);
    // Defaults are set before InitGL, so the instance has its parameter values by then. The
    // prototype's indices are used on the instance, which relies on the factory giving both the
    // same parameters.
    for (unsigned i = 0; i < proto->GetParamCount(); ++i) {
        ffglqs::Param* p = proto->GetParamAt(i);
        // Text and file parameters have no float default and must go through the text setter.
        const FFResult r = IsTextType(p->GetType()) ? instance->SetTextParameter(i, "")
                                                     : instance->SetFloatParameter(i, p->GetDefault());
        if (r != FF_SUCCESS) return fail;
    }
    // Loaded by the first instantiation that gets this far and remembered for the process; a
    // failed load is not tried again.
    static const bool glLoaded = platform::LoadGLFunctions();
    if (!glLoaded) return fail;
    if (instance->InitGL(viewport) != FF_SUCCESS) return fail;
    std::lock_guard<std::mutex> lock(gStateMutex);
    // The pointer is listed before the unique_ptr lets go, so if push_back throws, the instance is
    // still owned and destroyed.
    gInstances.push_back(instance.get());
    return Pointer(instance.release());
}

FFMixed Deinstantiate(FFInstanceID id) {
    CFFGLPlugin* inst = LiveInstance(id);
    if (!inst) return Number(FF_FAIL);
    {
        std::lock_guard<std::mutex> lock(gStateMutex);
        gInstances.erase(std::find(gInstances.begin(), gInstances.end(), inst));
    }
    // Runs after the handle has left the list and the mutex is free: a lookup during teardown no
    // longer finds the instance, and GL cleanup does not hold up other requests. The GL resources
    // go before the object that holds them.
    inst->DeInitGL();
    delete inst;
    return Number(FF_SUCCESS);
}

FFUInt32 Capability(FFUInt32 cap) {
    CFFGLPlugin* proto = Prototype();
    switch (cap) {
        case FF_CAP_SET_TIME: return FF_TRUE;
        // Without a prototype both input limits are answered as 1.
        case FF_CAP_MINIMUM_INPUT_FRAMES: return proto ? proto->GetMinInputs() : 1;
        case FF_CAP_MAXIMUM_INPUT_FRAMES: return proto ? proto->GetMaxInputs() : 1;
        default: return FF_FALSE;
    }
}

// Copies at most maxToWrite characters into the host's zeroed buffer, with no terminator.
FFMixed WriteString(FFMixed input, const std::string& text) {
    auto* request = Structure<GetStringStruct>(input);
    if (!request || request->maxToWrite == 0) return Number(FF_FAIL);
    // With maxToWrite 16, a text of 20 characters is cut to 16. The same n bounds the memory check
    // and the copy, so the host's buffer needs only the bytes really written.
    const size_t n = std::min<size_t>(text.size(), request->maxToWrite);
    // An empty text succeeds without looking at the buffer pointer.
    if (n == 0) return Number(FF_SUCCESS);
    if (!platform::IsWritableMemory(request->stringBuffer, n)) return Number(FF_FAIL);
    std::memcpy(request->stringBuffer, text.data(), n);
    return Number(FF_SUCCESS);
}

// Two calls from the host: with a null buffer it learns the size, then it passes a buffer
// of width × height words and gets the pixels.
FFMixed Thumbnail(FFMixed input) {
    auto* request = WritableStructure<FFGLThumbnailStruct>(input);
    if (!request) return Number(FF_FAIL);
    const ThumbnailSource source = RegisteredPlugin().thumbnail;
    const ThumbnailPicture* picture = source ? source() : nullptr;
    // The pixel count has to match the stated size, since the host allocates from the size and the
    // copy runs by the count: 160 × 120 needs exactly 19200 words. A missing or mismatched picture
    // is reported as 0 × 0 along with the failure.
    if (!picture || picture->pixels.empty() ||
        picture->pixels.size() != size_t(picture->width) * picture->height) {
        request->width = request->height = 0;
        return Number(FF_FAIL);
    }
    // Written before the buffer is tested, so both calls receive the size.
    request->width = picture->width;
    request->height = picture->height;
    if (!request->rgbaPixelBuffer) return Number(FF_SUCCESS);
    // Pixels are 4 bytes each, so 19200 of them need 76800 writable bytes.
    const size_t bytes = picture->pixels.size() * sizeof(FFUInt32);
    if (!platform::IsWritableMemory(request->rgbaPixelBuffer, bytes)) return Number(FF_FAIL);
    std::memcpy(request->rgbaPixelBuffer, picture->pixels.data(), bytes);
    return Number(FF_SUCCESS);
}

}  // namespace

// Works in two stages. The first switch answers requests that need no live instance and returns;
// whatever is left goes through the handle lookup and then the second switch. A new code that must
// work without an instance belongs in the first.
FFMixed Dispatch(FFUInt32 code, FFMixed input, FFInstanceID id) {
    // Meaningful only for codes whose input is a number; the structure requests read the same
    // union as a pointer.
    const FFUInt32 u = input.UIntValue;
    switch (code) {
        case FF_GET_INFO: return Pointer(&RegisteredPlugin().info);
        case FF_GET_EXTENDED_INFO: return Pointer(&RegisteredPlugin().extendedInfo);
        case FF_INITIALISE_V2: return Number(Prototype() ? FF_SUCCESS : FF_FAIL);
        case FF_DEINITIALISE: {
            // Live instances are independent objects and keep working.
            std::lock_guard<std::mutex> lock(gStateMutex);
            // A later request that needs the prototype makes a new one.
            gPrototype.reset();
            return Number(FF_SUCCESS);
        }
        case FF_GET_NUM_PARAMETERS: {
            CFFGLPlugin* proto = Prototype();
            return Number(proto ? proto->GetParamCount() : FF_FAIL);
        }
        case FF_GET_PARAMETER_NAME: {
            ffglqs::Param* p = PrototypeParam(u);
            return Pointer(p ? p->GetName().c_str() : nullptr);
        }
        case FF_GET_PARAMETER_DEFAULT: {
            ffglqs::Param* p = PrototypeParam(u);
            if (!p || IsTextType(p->GetType())) return Number(FF_FAIL);
            return Float(p->GetDefault());
        }
        case FF_GET_PARAMETER_TYPE: {
            ffglqs::Param* p = PrototypeParam(u);
            return Number(p ? p->GetType() : FF_FAIL);
        }
        case FF_GET_PARAMETER_USAGE: return Number(PrototypeParam(u) ? 0 : FF_FAIL);
        case FF_GET_PLUGIN_CAPS: return Number(Capability(u));
        case FF_GET_PLUGIN_SHORT_NAME: return Pointer(nullptr);
        case FF_GET_RANGE: {
            auto* request = WritableStructure<GetRangeStruct>(input);
            // A refused request also leaves p null, so the one test below covers both failures.
            ffglqs::Param* p = request ? PrototypeParam(request->parameterNumber) : nullptr;
            if (!p) return Number(FF_FAIL);
            request->range = p->GetRange();
            return Number(FF_SUCCESS);
        }
        case FF_GET_NUM_PARAMETER_ELEMENTS: {
            ffglqs::Param* p = ParamFor(id, u);
            return Number(p ? p->GetElementCount() : FF_FAIL);
        }
        case FF_GET_PARAMETER_ELEMENT_NAME: {
            auto* request = Structure<const GetParameterElementNameStruct>(input);
            ffglqs::Param* p = request ? ParamFor(id, request->ParameterNumber) : nullptr;
            return Pointer(p ? p->GetElementName(request->ElementNumber) : nullptr);
        }
        case FF_GET_PARAMETER_ELEMENT_VALUE: {
            auto* request = Structure<const GetParameterElementValueStruct>(input);
            ffglqs::Param* p = request ? ParamFor(id, request->ParameterNumber) : nullptr;
            float value = 0.f;
            // The value is sent only when the parameter reports that it filled it in.
            if (!p || !p->GetElementValue(request->ElementNumber, &value)) return Number(FF_FAIL);
            return Float(value);
        }
        // Each parameter that exists is reported as visible.
        case FF_GET_PARAMETER_VISIBILITY: return Number(ParamFor(id, u) ? 1 : FF_FAIL);
        case FF_GET_PARAMETER_GROUP: {
            // Groups are declared with the parameters, so an instance answers as the
            // prototype does; a host may ask either way.
            auto* request = Structure<GetStringStruct>(input);
            ffglqs::Param* p = request ? ParamFor(id, request->parameterNumber) : nullptr;
            if (!p) return Number(FF_FAIL);
            return WriteString(input, p->GetGroup());
        }
        case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS:
        case FF_GET_NUM_ELEMENT_SEPARATORS: return Number(0);
        case FF_GET_FILE_PARAMETER_EXTENSION: return Pointer(nullptr);
        case FF_GET_THUMBNAIL: return Thumbnail(input);
        case FF_INSTANTIATE_GL: return Instantiate(input);
        default: break;
    }

    // Everything else needs a live instance.
    CFFGLPlugin* inst = LiveInstance(id);
    if (!inst) {
        // The display query answers with a text pointer, so its failure has to be the fail
        // pointer, the same answer its own case gives below.
        return code == FF_GET_PARAMETER_DISPLAY ? Pointer(FF_FAIL_POINTER) : Number(FF_FAIL);
    }
    switch (code) {
        // Deletes the object behind inst, so nothing may use inst after this call.
        case FF_DEINSTANTIATE_GL: return Deinstantiate(id);
        case FF_PROCESS_OPENGL: {
            auto* frame = Structure<ProcessOpenGLStruct>(input);
            if (!frame) return Number(FF_FAIL);
            // With no inputs the array pointer is not examined and may be anything. Otherwise the
            // whole array of pointers must be readable: two inputs take 16 bytes in a 64-bit
            // build.
            if (frame->numInputTextures > 0 &&
                (!Aligned<FFGLTextureStruct*>(frame->inputTextures) ||
                 !platform::IsReadableMemory(frame->inputTextures,
                                            sizeof(FFGLTextureStruct*) * frame->numInputTextures)))
                return Number(FF_FAIL);
            // The frame record is only read; the interface just lacks the const.
            return Number(inst->ProcessOpenGL(const_cast<ProcessOpenGLStruct*>(frame)));
        }
        case FF_SET_PARAMETER: {
            auto* request = Structure<const SetParameterStruct>(input);
            if (!request) return Number(FF_FAIL);
            ffglqs::Param* p = inst->GetParamAt(request->ParameterNumber);
            if (!p) return Number(FF_FAIL);
            // The parameter's type decides which member of the value union the host filled: a
            // pointer for text, float bits for the rest. It is looked up first, because reading
            // the wrong member would take a number for an address.
            if (IsTextType(p->GetType())) {
                const char* text = static_cast<const char*>(request->NewParameterValue.PointerValue);
                if (!platform::IsReadableMemory(text, 1)) return Number(FF_FAIL);
                return Number(inst->SetTextParameter(request->ParameterNumber, text));
            }
            return Number(inst->SetFloatParameter(request->ParameterNumber,
                                                  AsFloat(request->NewParameterValue.UIntValue)));
        }
        case FF_GET_PARAMETER: {
            ffglqs::Param* p = inst->GetParamAt(u);
            // Text values do not fit a float answer and are refused here.
            if (!p || IsTextType(p->GetType())) return Number(FF_FAIL);
            return Float(inst->GetFloatParameter(u));
        }
        case FF_GET_PARAMETER_DISPLAY: {
            // The index is checked first, so the instance is asked to format only parameters it
            // has; a null text becomes the fail pointer.
            const char* text = inst->GetParamAt(u) ? inst->GetParameterDisplay(u) : nullptr;
            return Pointer(text ? text : FF_FAIL_POINTER);
        }
        case FF_GET_INPUT_STATUS: return Number(inst->GetInputStatus(u));
        case FF_SET_TIME: {
            // The time comes as a pointer to a double, not inside the union, so it gets the same
            // checks as a structure.
            auto* time = Structure<const double>(input);
            return Number(time ? inst->SetTime(*time) : FF_FAIL);
        }
        case FF_SET_BEAT_INFO: {
            auto* beat = Structure<const SetBeatinfoStruct>(input);
            if (!beat) return Number(FF_FAIL);
            return Number(inst->SetBeatInfo(beat->bpm, beat->barPhase));
        }
        case FF_SET_HOST_INFO: {
            auto* info = Structure<const SetHostinfoStruct>(input);
            if (!info) return Number(FF_FAIL);
            // Names and versions are short; a string that never ends is cut, not read on.
            constexpr size_t kHostTextLimit = 256;
            // Both copies are temporaries that end with this statement, so SetHostInfo must copy
            // whatever it wants to keep.
            inst->SetHostInfo(platform::CopyHostString(info->name, kHostTextLimit).c_str(),
                              platform::CopyHostString(info->version, kHostTextLimit).c_str());
            return Number(FF_SUCCESS);
        }
        case FF_SET_SAMPLE_RATE: inst->SetSampleRate(u); return Number(FF_SUCCESS);
        case FF_RESIZE: {
            auto* viewport = Structure<const FFGLViewportStruct>(input);
            return Number(viewport ? inst->Resize(viewport) : FF_FAIL);
        }
        // Accepted with nothing to do, so that a host announcing a connection does not see a
        // failure.
        case FF_CONNECT:
        case FF_DISCONNECT: return Number(FF_SUCCESS);
        case FF_GET_PARAMETER_EVENTS: {
            // Nothing in this plugin raises parameter events.
            auto* request = WritableStructure<GetParamEventsStruct>(input);
            if (!request) return Number(FF_FAIL);
            // The count is written back into the host's record, which is why the writable check is
            // needed; zero tells the host to read no events.
            request->numEvents = 0;
            return Number(FF_SUCCESS);
        }
        case FF_GET_PARAMETER_DISPLAY_NAME: {
            auto* request = Structure<GetStringStruct>(input);
            ffglqs::Param* p = request ? inst->GetParamAt(request->parameterNumber) : nullptr;
            if (!p) return Number(FF_FAIL);
            // WriteString checks the request again and applies its maxToWrite limit.
            return WriteString(input, p->GetDisplayName());
        }
        case FF_ENABLE_PLUGIN_CAP: return Number(FF_FAIL);  // top-left orientation is not supported
        case FF_SET_PARAMETER_ELEMENT_VALUE:                 // no buffer parameters
        default: return Number(FF_FAIL);
    }
}

void StoreLogCallback(FFGLLogCallback callback) {
    // Takes the same mutex as the instance list, so replacing the callback waits for a prototype
    // being made.
    std::lock_guard<std::mutex> lock(gStateMutex);
    gLogCallback = callback;
}

int LiveInstanceCount() {
    std::lock_guard<std::mutex> lock(gStateMutex);
    // The prototype is not counted, nor is an instance still being set up.
    return int(gInstances.size());
}

}  // namespace ffgl
