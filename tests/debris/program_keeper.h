// An instance that has drawn one debris frame and lives through a whole test suite: the
// plugin's program cache then keeps every debris program compiled once for all the
// instances the suite's tests make, instead of compiling them again for each test.
#pragma once

#include "tests/support/egl_context.h"
#include "tests/support/test_host.h"

#include <vector>

namespace debristest {

class ProgramKeeper {
public:
    // width × height, Material `material` (its host value), first frame `input`.
    ProgramKeeper(int width, int height, float material, const std::vector<float>& input) {
        testsupport::MainContext();
        instance_ = library_.Instantiate(FFUInt32(width), FFUInt32(height));
        library_.SetParamByName(instance_, "Material", material);
        testsupport::HostTexture picture(width, height, input);
        testsupport::HostTarget target(width, height);
        target.Bind();
        library_.Process(instance_, &picture.Record(), target.Fbo());
    }
    ~ProgramKeeper() {
        testsupport::MakeMainContextCurrent();
        library_.Deinstantiate(instance_);
    }
    ProgramKeeper(const ProgramKeeper&) = delete;
    ProgramKeeper& operator=(const ProgramKeeper&) = delete;

private:
    testsupport::PluginLibrary library_{testsupport::PluginLibrary::InProcessTag{}};
    FFInstanceID instance_ = nullptr;
};

}  // namespace debristest
