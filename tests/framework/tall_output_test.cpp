// Outputs taller than a 1:2 portrait, such as a narrow LED column, get a picture at the
// cost of a 1:2 portrait's fields.
#include "framework/fx_base.h"
#include "tests/support/egl_context.h"
#include "tests/support/keyed_subject.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

namespace {

using testsupport::HostTarget;
using testsupport::HostTexture;
using testsupport::PluginLibrary;

TEST(TallOutput, ANarrowColumnRendersWithAOneToTwoPortraitField) {
    testsupport::MainContext();
    testsupport::MakeMainContextCurrent();
    testsupport::DrainGLErrors();
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
    const int w = 32, h = 2160;
    HostTarget target(w, h);
    target.Bind();
    FFInstanceID inst = plugin.Instantiate(w, h);
    ASSERT_NE(inst, nullptr);
    auto* fx = dynamic_cast<FXBase*>(static_cast<CFFGLPlugin*>(inst));
    ASSERT_NE(fx, nullptr);
    plugin.SetParamByName(inst, "Scope", 1.f);
    HostTexture input(w, h, testsupport::KeyedSubject(w, h, 0));
    ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(fx->GetFieldHeight(), 960);
    // The subject's opaque middle comes out drawn.
    const auto out = target.Read();
    EXPECT_GT(out[(size_t(h / 2) * w + w / 2) * 4 + 3], 0.9f);
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

}  // namespace
