// Hosts hand in textures larger than the picture (HardwareWidth/Height above Width/Height)
// and leave anything in the padding. Past frames, the pre pass and the state pass must
// read only the visible picture, with the edge-stabilised copy of the input as with the
// host's own texture.
#include "tests/services/column_picture.h"

namespace servicetest {
namespace {

using testsupport::HostTarget;

// The picture is 32 × 16 in a 40 × 32 texture: maxUV (0.8, 0.5), different on the two
// axes. The viewport and every service target have the picture's size, so each output
// pixel should show exactly the picture pixel under it.
constexpr int kW = 32, kH = 16;
constexpr int kAllocatedW = 40, kAllocatedH = 32;

ServiceSettings PastFrame() {
    ServiceSettings s;
    s.historyCount = 1;
    s.historyScale = 1.f;
    return s;
}
ServiceSettings Pre() {
    ServiceSettings s;
    s.pre = true;
    return s;
}
ServiceSettings State() {
    ServiceSettings s;
    s.state = true;
    return s;
}

// Each effect copies the input picture through one service and shows that service's
// result in the main pass.
const char* const kPastFrameCopy = R"(// the last past frame as it is; no inertia
void main()
{
    fragColor = echoAt(0, i_uv / maxUV);
}
)";
const char* const kPreCopy = R"(// the pre pass copies the input; no inertia
vec4 fxPre(vec2 uv)
{
    return srcPM(uv);
}
void main()
{
    fragColor = preCell(i_uv / maxUV);
}
)";
const char* const kStateCopy = R"(// the memory copies the input; no inertia
vec4 fxState(vec2 uv)
{
    return srcPM(uv);
}
void main()
{
    fragColor = stateCell(i_uv / maxUV);
}
)";

class PaddedInputTest : public ServiceTest {};

TEST_F(PaddedInputTest, EveryServiceShowsOnlyTheVisiblePicture) {
    const struct {
        const char* service;
        const char* text;
        ServiceSettings settings;
    } services[] = {
        {"past frame", kPastFrameCopy, PastFrame()},
        {"pre pass", kPreCopy, Pre()},
        {"state pass", kStateCopy, State()},
    };
    PaddedPicture input(kW, kH, kAllocatedW, kAllocatedH);
    HostTarget target(kW, kH, GL_RGBA32F);
    for (const auto& s : services) {
        // Scope "Person" runs the edge stabilisation: the services then read its copy of
        // the input, which keeps the host texture's layout, padding included.
        for (const float scope : {0.f, 1.f}) {
            SCOPED_TRACE(testing::Message() << s.service << (scope > 0.5f ? ", over the stabilised copy" : ", over the host's texture"));
            EffectRun run(s.text, s.settings, kW, kH);
            ASSERT_TRUE(run.Ready());
            run.SetParam("Scope", scope);
            ASSERT_EQ(run.Frame(input.Texture(), target, 1.0), FF_SUCCESS);
            EXPECT_EQ(run.Effect().GetEdgeStabilisation().HasTargets(), scope > 0.5f);
            const std::string report =
                MismatchReport(target.Read(), kW, kH, [](int x, int y) { return std::make_pair(x, y); });
            EXPECT_TRUE(report.empty()) << s.service << " does not keep to the visible part of a padded texture: "
                                        << report;
        }
    }
}

}  // namespace
}  // namespace servicetest
