// The two symbols the plugin binary exports.
#include "ffgl/dispatch.h"

#if defined(_WIN32)
#define FFGL_EXPORT extern "C" __declspec(dllexport)
#else
// Default visibility keeps the symbol exported when a build hides the others with
// -fvisibility=hidden; C linkage stops C++ name mangling, so a host can look it up.
#define FFGL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

FFGL_EXPORT FFMixed FFGL_CALL plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID) {
    return ffgl::Dispatch(functionCode, inputValue, instanceID);
}

FFGL_EXPORT void FFGL_CALL SetLogCallback(FFGLLogCallback callback) { ffgl::StoreLogCallback(callback); }
