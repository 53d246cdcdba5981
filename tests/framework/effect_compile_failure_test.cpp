// An effect whose text does not compile fails its GL initialisation with the shader
// error line, and leaves no GL object behind. A host's pending GL error does not make a
// good effect fail.
#include "framework/fx_base.h"
#include "plugin/imag_cindervale.h"
#include "tests/support/egl_context.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class BrokenEffect : public FXBase {
public:
    explicit BrokenEffect(const char* text) { SetupFramework(text, 1, 0, 2); }
};

TEST(EffectCompileFailure, FailsInitialisationWithTheFragmentShaderErrorLine) {
    testsupport::MainContext();
    testsupport::DrainGLErrors();
    const char* const texts[] = {
        "void main()\n{\n\tfragColor = undefinedThing;\n}\n",
        "void main( )\n{\n\tfragColor = vec4(1.0);\n}\n",  // not renamed: two mains
        "vec4 nothing() { return vec4(0.0); }\n",          // no entry point at all
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const auto before = testsupport::CountGLObjects();
        BrokenEffect effect(text);
        FFGLViewportStruct vp{0, 0, 32, 8};
        testing::internal::CaptureStderr();
        EXPECT_EQ(effect.InitGL(&vp), FF_FAIL);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("Fragment Shader error: "), std::string::npos) << log;
        EXPECT_EQ(testsupport::CountGLObjects(), before);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST(EffectCompileFailure, APendingHostErrorDoesNotFailAGoodEffect) {
    testsupport::MainContext();
    IMAG_Cindervale effect;
    FFGLViewportStruct vp{0, 0, 32, 8};
    glBindTexture(0x1234, 0);  // GL_INVALID_ENUM left pending
    EXPECT_EQ(effect.InitGL(&vp), FF_SUCCESS);
    EXPECT_EQ(effect.DeInitGL(), FF_SUCCESS);
    testsupport::DrainGLErrors();
}

}  // namespace
