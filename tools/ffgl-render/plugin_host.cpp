/*
 * Drives an FFGL plugin through its one entry point, plugMain, with a function code, an argument
 * and an optional instance. PluginLibrary::Load opens the file, checks what the plugin says about
 * itself, initialises it and stores its abilities; PluginInstance::Create then makes an instance
 * whose methods pass its id with each call. Arguments and results travel in the FFMixed union as a
 * 32-bit number or a pointer, and the function code decides which member is meant. An instance
 * holds a plain pointer to its library, so the library must outlive it.
 */
#include "tools/ffgl-render/plugin_host.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ffglrender {
namespace {

// Plugins answer a failed pointer request with null or with the 0xFFFFFFFF pattern.
bool IsValidPointer(const void* p) { return p != nullptr && p != FF_FAIL_POINTER; }

FFMixed Number(FFUInt32 value) {
    FFMixed m;
    m.PointerValue = nullptr;  // clears the upper half on 64-bit
    m.UIntValue = value;
    return m;
}

FFMixed Pointer(void* p) {
    FFMixed m;
    m.PointerValue = p;
    return m;
}

// Floats cross the call as their bit pattern, not as a converted integer: 1.0f travels as
// 0x3F800000. memcpy copies the bits without breaking the aliasing rules.
FFUInt32 FloatBits(float value) {
    FFUInt32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float BitsFloat(FFUInt32 bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Called from inside the plugin, so it must keep the FFGL_CALL calling convention.
void FFGL_CALL PrintPluginLog(const char* message) {
    if (message) std::fprintf(stderr, "plugin: %s\n", message);
}

}  // namespace

const char* ParameterTypeName(FFUInt32 type) {
    switch (type) {
        case FF_TYPE_BOOLEAN: return "boolean";
        case FF_TYPE_EVENT: return "event";
        case FF_TYPE_RED: return "red";
        case FF_TYPE_GREEN: return "green";
        case FF_TYPE_BLUE: return "blue";
        case FF_TYPE_XPOS: return "x";
        case FF_TYPE_YPOS: return "y";
        case FF_TYPE_STANDARD: return "standard";
        case FF_TYPE_OPTION: return "option";
        case FF_TYPE_BUFFER: return "buffer";
        case FF_TYPE_INTEGER: return "integer";
        case FF_TYPE_FILE: return "file";
        case FF_TYPE_TEXT: return "text";
        case FF_TYPE_HUE: return "hue";
        case FF_TYPE_SATURATION: return "saturation";
        case FF_TYPE_BRIGHTNESS: return "brightness";
        case FF_TYPE_ALPHA: return "alpha";
        default: return "unknown";
    }
}

std::unique_ptr<PluginLibrary> PluginLibrary::Load(const std::string& path, std::string* error) {
    struct stat st;
    // Asking stat first gives a missing file the system's own reason, apart from the message for a
    // file that is no library.
    if (stat(path.c_str(), &st) != 0) {
        *error = "cannot load plugin '" + path + "': " + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<PluginLibrary> library(new PluginLibrary());
    library->path_ = path;
    if (!library->file_.Open(path, nullptr)) {
        *error = "'" + path + "' is not an FFGL plugin: it is not a loadable library";
        return nullptr;
    }
    library->plugMain_ = reinterpret_cast<PlugMain>(library->file_.Symbol("plugMain"));
    if (!library->plugMain_) {
        *error = "'" + path + "' is not an FFGL plugin: it exports no plugMain";
        return nullptr;
    }
    auto* info = static_cast<const PluginInfoStruct*>(library->CallWith(FF_GET_INFO, FFUInt32(0)).PointerValue);
    if (!IsValidPointer(info)) {
        *error = "'" + path + "' is not an FFGL plugin: it gives no plugin information";
        return nullptr;
    }
    // Must come before the requests below, which belong to the 2.x interface.
    if (info->APIMajorVersion < 2) {
        *error = "'" + path + "' is an FFGL 1.x plugin; only FFGL 2.x plugins can be driven";
        library->plugMain_ = nullptr;  // do not deinitialise what was never initialised
        return nullptr;
    }
    // The name and the id are fixed-size fields that may lack a terminating null, so strnlen
    // limits the read to the field.
    library->name_.assign(info->PluginName, strnlen(info->PluginName, sizeof info->PluginName));
    library->type_ = info->PluginType;
    const char* typeName = info->PluginType == FF_EFFECT ? "effect" : info->PluginType == FF_SOURCE ? "source"
                           : info->PluginType == FF_MIXER ? "mixer" : "unknown type";
    library->summary_ = std::string(info->PluginUniqueID, strnlen(info->PluginUniqueID, 4)) + ", " + typeName +
                        ", FFGL " + std::to_string(info->APIMajorVersion) + "." +
                        std::to_string(info->APIMinorVersion);
    auto* extended = static_cast<const PluginExtendedInfoStruct*>(
        library->CallWith(FF_GET_EXTENDED_INFO, FFUInt32(0)).PointerValue);
    // Extended information is optional; without it the summary just has no plugin version.
    if (IsValidPointer(extended))
        library->summary_ += ", version " + std::to_string(extended->PluginMajorVersion) + "." +
                             std::to_string(extended->PluginMinorVersion);

    using SetLogCallbackFn = void(FFGL_CALL*)(FFGLLogCallback);
    // This export is optional too. It is connected before initialisation so that messages from
    // that step are printed.
    if (auto setLog = reinterpret_cast<SetLogCallbackFn>(library->file_.Symbol("SetLogCallback")))
        setLog(&PrintPluginLog);

    if (library->CallWith(FF_INITIALISE_V2, FFUInt32(0)).UIntValue != FF_SUCCESS) {
        *error = "plugin '" + path + "' failed to initialise";
        return nullptr;
    }
    const FFUInt32 minimumInputs = library->CallWith(FF_GET_PLUGIN_CAPS, FFUInt32(FF_CAP_MINIMUM_INPUT_FRAMES)).UIntValue;
    // FF_FAIL is an error code and no count, so a plugin that does not answer is given one input.
    library->inputCount_ = minimumInputs == FF_FAIL ? 1 : minimumInputs;
    // An effect needs a picture to work on, so a reported 0 becomes 1; a source that reports 0
    // keeps it.
    if (library->type_ == FF_EFFECT && library->inputCount_ == 0) library->inputCount_ = 1;
    library->takesHostTime_ = library->CallWith(FF_GET_PLUGIN_CAPS, FFUInt32(FF_CAP_SET_TIME)).UIntValue == FF_TRUE;
    return library;
}

// plugMain_ is null when the symbol was not found or the plugin was refused as 1.x. Members are
// destroyed after this body, so file_ still exists during the call.
PluginLibrary::~PluginLibrary() {
    if (plugMain_) CallWith(FF_DEINITIALISE, FFUInt32(0));
}

FFMixed PluginLibrary::Call(FFUInt32 code, FFMixed input, FFInstanceID instance) const {
    return plugMain_(code, input, instance);
}

// The overloads for numbers and pointers are why callers write FFUInt32(0): a plain 0 would
// convert equally well to either and be ambiguous.
FFMixed PluginLibrary::CallWith(FFUInt32 code, FFUInt32 value, FFInstanceID instance) const {
    return Call(code, Number(value), instance);
}

FFMixed PluginLibrary::CallWith(FFUInt32 code, void* pointer, FFInstanceID instance) const {
    return Call(code, Pointer(pointer), instance);
}

// Asks the plugin anew on each call; a failed count gives an empty table. With a null instance the
// display names are not requested and the plain names take their place.
std::vector<ParameterInfo> PluginLibrary::Parameters(FFInstanceID instance) const {
    std::vector<ParameterInfo> table;
    const FFUInt32 count = CallWith(FF_GET_NUM_PARAMETERS, FFUInt32(0)).UIntValue;
    if (count == FF_FAIL) return table;
    for (FFUInt32 i = 0; i < count; ++i) {
        ParameterInfo p;
        p.index = i;
        const char* name = static_cast<const char*>(CallWith(FF_GET_PARAMETER_NAME, i).PointerValue);
        p.name = IsValidPointer(name) ? name : "Param " + std::to_string(i);
        p.type = CallWith(FF_GET_PARAMETER_TYPE, i).UIntValue;

        char display[256] = {};
        // One byte less than the buffer is announced, so a text that fills all 255 bytes still
        // ends in one of the zeros set above.
        GetStringStruct query{i, display, sizeof display - 1};
        if (instance && CallWith(FF_GET_PARAMETER_DISPLAY_NAME, &query, instance).UIntValue == FF_SUCCESS)
            p.displayName = display;
        if (p.displayName.empty()) p.displayName = p.name;

        char group[256] = {};
        GetStringStruct groupQuery{i, group, sizeof group - 1};
        if (CallWith(FF_GET_PARAMETER_GROUP, &groupQuery).UIntValue == FF_SUCCESS) p.group = group;

        // The type read above decides how to take the answer: a string pointer for text, float
        // bits for the rest.
        const FFMixed def = CallWith(FF_GET_PARAMETER_DEFAULT, i);
        if (p.IsText()) {
            if (IsValidPointer(def.PointerValue)) p.defaultText = static_cast<const char*>(def.PointerValue);
        } else {
            p.defaultValue = BitsFloat(def.UIntValue);
        }

        // Starting from 0 to 1 keeps the range usable if the plugin reports success without
        // writing one.
        GetRangeStruct range{i, {0.0f, 1.0f}};
        if (CallWith(FF_GET_RANGE, &range).UIntValue == FF_SUCCESS) {
            p.minimum = range.range.min;
            p.maximum = range.range.max;
        }

        if (p.IsOption()) {
            const FFUInt32 elements = CallWith(FF_GET_NUM_PARAMETER_ELEMENTS, i, instance).UIntValue;
            // Without the FF_FAIL test the error code would be taken as a number of elements to
            // loop over.
            for (FFUInt32 e = 0; elements != FF_FAIL && e < elements; ++e) {
                GetParameterElementNameStruct element{i, e};
                const char* label =
                    static_cast<const char*>(CallWith(FF_GET_PARAMETER_ELEMENT_NAME, &element, instance).PointerValue);
                const FFMixed value = CallWith(FF_GET_PARAMETER_ELEMENT_VALUE, &element, instance);
                // An element without a label gets its number as text. Labels and values are added
                // in pairs, and the lookups in both directions depend on equal positions.
                p.labels.push_back(IsValidPointer(label) ? label : std::to_string(e));
                // An element without a value takes its position, so element 2 gets 2.0.
                p.labelValues.push_back(value.UIntValue == FF_FAIL ? float(e) : BitsFloat(value.UIntValue));
            }
        }
        table.push_back(std::move(p));
    }
    return table;
}

std::unique_ptr<PluginInstance> PluginInstance::Create(const PluginLibrary& library, int width, int height,
                                                       std::string* error) {
    // The struct lives on the stack, so the pointer is good only during the call.
    FFGLViewportStruct viewport{0, 0, FFUInt32(width), FFUInt32(height)};
    void* id = library.CallWith(FF_INSTANTIATE_GL, &viewport).PointerValue;
    // Returning before the object exists means no de-instantiation is sent for an id the plugin
    // never gave.
    if (!IsValidPointer(id)) {
        *error = "plugin '" + library.Path() + "' failed to instantiate";
        return nullptr;
    }
    std::unique_ptr<PluginInstance> instance(new PluginInstance());
    instance->library_ = &library;
    instance->id_ = id;
    return instance;
}

// The plugin may free GL objects here, so the context should still be current, as when the
// instance was made.
PluginInstance::~PluginInstance() {
    if (id_) library_->CallWith(FF_DEINSTANTIATE_GL, FFUInt32(0), id_);
}

// The value is not checked against the parameter's range; ResolveValue does that for settings
// given as text.
bool PluginInstance::SetFloat(FFUInt32 index, float value) {
    SetParameterStruct set{index, Number(FloatBits(value))};
    return library_->CallWith(FF_SET_PARAMETER, &set, id_).UIntValue == FF_SUCCESS;
}

bool PluginInstance::SetText(FFUInt32 index, const std::string& value) {
    // The cast is needed only because the union holds a non-const pointer. It points into the
    // caller's string, not into a copy.
    SetParameterStruct set{index, Pointer(const_cast<char*>(value.c_str()))};
    return library_->CallWith(FF_SET_PARAMETER, &set, id_).UIntValue == FF_SUCCESS;
}

bool PluginInstance::GetFloat(FFUInt32 index, float* value) const {
    const FFMixed result = library_->CallWith(FF_GET_PARAMETER, index, id_);
    *value = BitsFloat(result.UIntValue);
    // `value` is written even on failure, so it means something only when this returns true.
    return result.UIntValue != FF_FAIL;
}

void PluginInstance::SetTime(double seconds) {
    // Plugins that did not claim FF_CAP_SET_TIME are not sent a time. The others get a pointer to
    // this call's own double.
    if (library_->TakesHostTime()) library_->CallWith(FF_SET_TIME, &seconds, id_);
}

// The plugin's answer is ignored, so a plugin that does not handle the beat is no error.
void PluginInstance::SetBeat(float bpm, float barPhase) {
    SetBeatinfoStruct beat{bpm, barPhase};
    library_->CallWith(FF_SET_BEAT_INFO, &beat, id_);
}

bool PluginInstance::Process(FFUInt32 inputTexture, int width, int height, FFUInt32 hostFbo) {
    // The picture size and the hardware size are the same because the input texture has no
    // padding.
    FFGLTextureStruct texture{FFUInt32(width), FFUInt32(height), FFUInt32(width), FFUInt32(height), inputTexture};
    // Mixers and multi-input effects get the same picture on every input.
    std::vector<FFGLTextureStruct*> inputs(library_->InputCount(), &texture);
    // All entries point to the one local texture struct; with no inputs the list is empty and the
    // count is 0. The framebuffer is passed along so that a plugin that draws into its own can
    // bind the host's again.
    ProcessOpenGLStruct process{FFUInt32(inputs.size()), inputs.data(), hostFbo};
    return library_->CallWith(FF_PROCESS_OPENGL, &process, id_).UIntValue == FF_SUCCESS;
}

}  // namespace ffglrender
