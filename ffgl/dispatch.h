// Decoding of the host's plugMain requests.
#pragma once

#include "ffgl/ffgl_abi.h"

namespace ffgl {

FFMixed Dispatch(FFUInt32 functionCode, FFMixed input, FFInstanceID instance);

// Stores the host's log function. Nothing is ever sent through it.
void StoreLogCallback(FFGLLogCallback callback);

// Number of live GL instances (for tests).
int LiveInstanceCount();

}  // namespace ffgl
