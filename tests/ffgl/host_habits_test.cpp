// The plugin under each habit of real hosts: dirty GL state or a pending error on entry,
// odd call orders, no time or resize calls, re-created instances, the time passed by
// value. Every frame draws the grade, leaves the state the frame promises and leaves the
// host's own pending error, and nothing else, for the host.
#include "tests/support/egl_context.h"
#include "tests/support/grade_reference.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

namespace {

using testsupport::HostHabit;

class HostHabits : public ::testing::TestWithParam<HostHabit> {
protected:
    // An instance that lives through the suite keeps the shared programs compiled, as in
    // a host's composition, so each habit's instances do not compile everything again.
    static void SetUpTestSuite() {
        testsupport::MainContext();
        plugin_ = new testsupport::PluginLibrary();
        keeper_ = plugin_->Instantiate(64, 16);
    }
    static void TearDownTestSuite() {
        plugin_->Deinstantiate(keeper_);
        delete plugin_;
        plugin_ = nullptr;
    }
    void SetUp() override {
        testsupport::MakeMainContextCurrent();
        testsupport::DrainGLErrors();
        ASSERT_NE(keeper_, nullptr);
    }
    static testsupport::PluginLibrary* plugin_;
    static FFInstanceID keeper_;
};
testsupport::PluginLibrary* HostHabits::plugin_ = nullptr;
FFInstanceID HostHabits::keeper_ = nullptr;

TEST_P(HostHabits, ThePluginDrawsTheGradeAndHandsTheStateBack) {
    const HostHabit habit = GetParam();
    const testsupport::PluginLibrary& plugin = *plugin_;
    const auto grey = testsupport::SolidPixels(24, 16, 0.5f, 0.5f, 0.5f, 1.f);
    testsupport::HostTexture wideInput(24, 16, grey), tallInput(16, 24, grey);
    testsupport::HostTarget wide(24, 16), tall(16, 24);
    const auto expected = testsupport::GradeReference({128 / 255.f, 128 / 255.f, 128 / 255.f, 1.f});

    testsupport::HabitHost host(plugin, habit);
    ASSERT_NE(host.Start(24, 16), nullptr);
    double seconds = 5.0;
    auto frames = [&](const testsupport::HostTexture& input, const testsupport::HostTarget& target) {
        for (int f = 0; f < 3; ++f, seconds += 1.0 / 60.0) {
            GLenum hostError = GL_NO_ERROR;
            ASSERT_EQ(host.Frame(input.Record(), target, seconds, &hostError), FF_SUCCESS) << "frame " << f;
            EXPECT_EQ(hostError, habit == HostHabit::ErrorPendingOnEntry ? GLenum(0x0500) : GLenum(GL_NO_ERROR))
                << "frame " << f << ": the pending error after the frame is not the host's own";
            // The frame's promise: the host's framebuffers, viewport, vertex array and other
            // units as they were; no program, unit 0 active and unbound.
            auto promised = host.EntryState();
            promised.program = 0;
            promised.activeTexture = GL_TEXTURE0;
            promised.textureOnUnit[0] = 0;
            EXPECT_TRUE(host.ExitState() == promised) << "promised " << promised.Describe() << "\nafter    "
                                                      << host.ExitState().Describe();
            const auto out = target.Read();
            for (size_t i = 0; i < out.size(); i += 4)
                for (size_t c = 0; c < 4; ++c)
                    ASSERT_NEAR(out[i + c], expected[c], 1.5f / 255.f) << "frame " << f << " pixel " << i / 4;
        }
    };
    frames(wideInput, wide);
    ASSERT_TRUE(host.ChangeSize(16, 24));
    frames(tallInput, tall);
    host.End();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(EachHabit, HostHabits,
                         ::testing::Values(HostHabit::Careful, HostHabit::StateBoundOnEntry,
                                           HostHabit::ErrorPendingOnEntry, HostHabit::InstantiateBeforeInitialise,
                                           HostHabit::DeinitialiseWithInstancesAlive, HostHabit::NoTimeBeatOrResize,
                                           HostHabit::RecreateOnSizeChange, HostHabit::SetTimeByValue),
                         [](const ::testing::TestParamInfo<HostHabit>& info) {
                             return std::string(testsupport::HostHabitName(info.param));
                         });

}  // namespace
