// The FFGL 2.x binary interface: function codes, result values and the structures that
// travel through plugMain. Layouts are the natural C layouts on the target (no packing),
// which is what hosts compile against.
#pragma once

#include <cstdint>

#if defined(_WIN32)
// Caller and callee must agree on this: on 32-bit x86 __stdcall makes the callee remove the
// arguments, so a mismatch unbalances the stack. Compilers for 64-bit Windows accept the keyword
// and ignore it.
#define FFGL_CALL __stdcall
#else
#define FFGL_CALL
#endif

typedef uint32_t FFUInt32;
typedef float FFFloat32;
typedef double FFFloat64;
typedef uint32_t FFResult;
typedef void* FFInstanceID;

// The value passed into and returned from plugMain: a 32-bit number or a pointer, in one
// pointer-sized slot. Numbers travel in the low 32 bits.
union FFMixed {
    // On a 64-bit target, writing this member does not set the upper half of the slot, so a number
    // must be read back through UIntValue and not by examining PointerValue.
    FFUInt32 UIntValue;
    void* PointerValue;
};

constexpr FFUInt32 FF_SUCCESS = 0;
constexpr FFUInt32 FF_FAIL = 0xFFFFFFFFu;
constexpr FFUInt32 FF_TRUE = 1;
// As FF_SUCCESS and FF_FALSE are both 0, a result can be read only together with the function code
// that produced it.
constexpr FFUInt32 FF_FALSE = 0;

// Pointer answer for a failed instantiation or a display query without an instance.
#define FF_FAIL_POINTER (reinterpret_cast<void*>(uintptr_t(0xFFFFFFFFu)))

// These numbers are what the host passes as plugMain's functionCode, so an entry has to keep its
// value, retired ones included; 24 to 30 have no entry.
enum FFFunctionCode : FFUInt32 {
    FF_GET_INFO = 0,
    FF_INITIALISE_V1 = 1,  // retired
    FF_DEINITIALISE = 2,
    FF_PROCESS_FRAME = 3,  // retired
    FF_GET_NUM_PARAMETERS = 4,
    FF_GET_PARAMETER_NAME = 5,
    FF_GET_PARAMETER_DEFAULT = 6,
    FF_GET_PARAMETER_DISPLAY = 7,
    FF_SET_PARAMETER = 8,
    FF_GET_PARAMETER = 9,
    FF_GET_PLUGIN_CAPS = 10,
    FF_INSTANTIATE_V1 = 11,    // retired
    FF_DEINSTANTIATE_V1 = 12,  // retired
    FF_GET_EXTENDED_INFO = 13,
    FF_PROCESS_FRAME_COPY = 14,  // retired
    FF_GET_PARAMETER_TYPE = 15,
    FF_GET_INPUT_STATUS = 16,
    FF_PROCESS_OPENGL = 17,
    FF_INSTANTIATE_GL = 18,
    FF_DEINSTANTIATE_GL = 19,
    FF_SET_TIME = 20,
    FF_CONNECT = 21,
    FF_DISCONNECT = 22,
    FF_RESIZE = 23,
    FF_GET_NUM_PARAMETER_ELEMENTS = 31,
    FF_GET_PARAMETER_USAGE = 32,
    FF_GET_PLUGIN_SHORT_NAME = 33,
    FF_INITIALISE_V2 = 34,
    FF_GET_PARAMETER_ELEMENT_NAME = 35,
    FF_GET_PARAMETER_ELEMENT_VALUE = 36,
    FF_SET_PARAMETER_ELEMENT_VALUE = 37,
    FF_SET_BEAT_INFO = 38,
    FF_SET_HOST_INFO = 39,
    FF_SET_SAMPLE_RATE = 40,
    FF_GET_RANGE = 41,
    FF_GET_THUMBNAIL = 42,
    FF_GET_NUM_FILE_PARAMETER_EXTENSIONS = 43,
    FF_GET_FILE_PARAMETER_EXTENSION = 44,
    FF_GET_PARAMETER_VISIBILITY = 45,
    FF_GET_PARAMETER_EVENTS = 46,
    FF_GET_NUM_ELEMENT_SEPARATORS = 47,
    FF_GET_SEPARATOR_ELEMENT_INDEX = 48,
    FF_ENABLE_PLUGIN_CAP = 49,
    FF_GET_PARAMETER_GROUP = 50,
    FF_GET_PARAMETER_DISPLAY_NAME = 51,
};

enum FFCapability : FFUInt32 {
    FF_CAP_SET_TIME = 5,
    FF_CAP_MINIMUM_INPUT_FRAMES = 10,
    FF_CAP_MAXIMUM_INPUT_FRAMES = 11,
    FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION = 16,
};

enum FFPluginType : FFUInt32 { FF_EFFECT = 0, FF_SOURCE = 1, FF_MIXER = 2 };

enum FFParameterType : FFUInt32 {
    FF_TYPE_BOOLEAN = 0,
    FF_TYPE_EVENT = 1,
    FF_TYPE_RED = 2,
    FF_TYPE_GREEN = 3,
    FF_TYPE_BLUE = 4,
    FF_TYPE_XPOS = 5,
    FF_TYPE_YPOS = 6,
    FF_TYPE_STANDARD = 10,
    FF_TYPE_OPTION = 11,
    FF_TYPE_BUFFER = 12,
    FF_TYPE_INTEGER = 13,
    FF_TYPE_FILE = 14,
    FF_TYPE_TEXT = 100,
    FF_TYPE_HUE = 200,
    FF_TYPE_SATURATION = 201,
    FF_TYPE_BRIGHTNESS = 202,
    FF_TYPE_ALPHA = 203,
};

struct PluginInfoStruct {
    FFUInt32 APIMajorVersion;
    FFUInt32 APIMinorVersion;
    // Four characters fill this array and leave no room for a terminating zero, so it must be
    // handled by length and not as a C string.
    char PluginUniqueID[4];
    char PluginName[16];
    FFUInt32 PluginType;
};

struct PluginExtendedInfoStruct {
    FFUInt32 PluginMajorVersion;
    FFUInt32 PluginMinorVersion;
    const char* Description;
    const char* About;
    FFUInt32 FreeFrameExtendedDataSize;
    void* FreeFrameExtendedDataBlock;
};

struct SetParameterStruct {
    FFUInt32 ParameterNumber;
    // FFMixed has pointer alignment: on a 64-bit target four padding bytes follow ParameterNumber
    // and this member starts at offset 8.
    FFMixed NewParameterValue;
};

struct RangeStruct {
    FFFloat32 min;
    FFFloat32 max;
};

struct GetRangeStruct {
    FFUInt32 parameterNumber;
    RangeStruct range;
};

struct SetBeatinfoStruct {
    FFFloat32 bpm;
    FFFloat32 barPhase;
};

struct SetHostinfoStruct {
    const char* name;
    const char* version;
};

struct FFGLViewportStruct {
    FFUInt32 x, y, width, height;
};

struct FFGLTextureStruct {
    FFUInt32 Width;
    FFUInt32 Height;
    // The hardware sizes are the allocated texture, Width and Height the used part. A picture 1920
    // wide in a texture 2048 wide ends at u = 1920 / 2048 = 0.9375.
    FFUInt32 HardwareWidth;
    FFUInt32 HardwareHeight;
    FFUInt32 Handle;
};

struct ProcessOpenGLStruct {
    FFUInt32 numInputTextures;
    FFGLTextureStruct** inputTextures;
    FFUInt32 HostFBO;
};

struct GetParameterElementNameStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ElementNumber;
};
// One type under two names: adding a field for one request changes the layout of the other too.
typedef GetParameterElementNameStruct GetParameterElementValueStruct;

struct SetParameterElementValueStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ElementNumber;
    FFMixed NewParameterValue;
};

struct GetStringStruct {
    FFUInt32 parameterNumber;
    char* stringBuffer;
    FFUInt32 maxToWrite;
};

struct ParamEventStruct {
    FFUInt32 paramNumber;
    // Its 8-byte alignment puts four padding bytes after paramNumber: 4 + 4 + 8 = 16, the size
    // asserted below. Where uint64_t is aligned to 4, the record would be 12 bytes and the build
    // would stop.
    uint64_t eventFlags;
};

struct GetParamEventsStruct {
    FFUInt32 numEvents;
    ParamEventStruct* events;
};

struct FFGLThumbnailStruct {
    FFUInt32 width;
    FFUInt32 height;
    void* rgbaPixelBuffer;
};

typedef void(FFGL_CALL* FFGLLogCallback)(const char* message);

// The structs checked here hold no pointers, so one size holds for 32-bit and 64-bit builds; those
// with pointers or FFMixed vary with the target.
static_assert(sizeof(PluginInfoStruct) == 32, "plugin info is 32 bytes");
static_assert(sizeof(FFGLTextureStruct) == 20, "texture struct is 20 bytes");
static_assert(sizeof(GetRangeStruct) == 12, "get-range struct is 12 bytes");
static_assert(sizeof(FFGLViewportStruct) == 16, "viewport struct is 16 bytes");
static_assert(sizeof(ParamEventStruct) == 16, "event record is 16 bytes");
