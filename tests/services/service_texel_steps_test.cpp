// preTexel and stateTexel are what an effect steps by to reach the neighbouring texel of
// the pre picture or of its memory. On a target twice as wide as it is high, a step of
// one texel must land on the next column and the next row, in each pass that is handed
// the sizes: the pre pass, the state pass and the main pass.
#include "tests/services/column_picture.h"

#include <algorithm>

namespace servicetest {
namespace {

using testsupport::HostTarget;
using testsupport::HostTexture;

constexpr int kW = 32, kH = 16;

// The pre pass copies the picture one texel up and to the right of each texel.
const char* const kPreSteps = R"(// pre pass one texel diagonally on; no inertia
vec4 fxPre(vec2 uv)
{
    return srcPM(uv + preTexel);
}
void main()
{
    fragColor = preCell(i_uv / maxUV);
}
)";

// The memory copies the picture one of its texels up and to the right.
const char* const kStateSteps = R"(// memory one texel diagonally on; no inertia
vec4 fxState(vec2 uv)
{
    return srcPM(uv + stateTexel);
}
void main()
{
    fragColor = stateCell(i_uv / maxUV);
}
)";

// The pre pass copies the picture as it is; the memory, at half its size, takes the pre
// texel one and a half pre texels up and to the right of its own centre.
const char* const kStateStepsThroughPre = R"(// memory steps through the pre picture; no inertia
vec4 fxPre(vec2 uv)
{
    return srcPM(uv);
}
vec4 fxState(vec2 uv)
{
    return preCell(uv + 1.5 * preTexel);
}
void main()
{
    fragColor = stateCell(i_uv / maxUV);
}
)";

// The main pass takes the pre texel one pre texel up and to the right of its pixel.
const char* const kMainStepsThroughPre = R"(// main pass steps through the pre picture; no inertia
vec4 fxPre(vec2 uv)
{
    return srcPM(uv);
}
void main()
{
    fragColor = preCell(i_uv / maxUV + preTexel);
}
)";

class ServiceTexelSteps : public ServiceTest {};

TEST_F(ServiceTexelSteps, OneTexelStepReachesTheNextColumnAndRow) {
    auto clampX = [](int x) { return std::min(x, kW - 1); };
    auto clampY = [](int y) { return std::min(y, kH - 1); };
    ServiceSettings pre;
    pre.pre = true;
    ServiceSettings state;
    state.state = true;
    ServiceSettings preAndHalfState;
    preAndHalfState.pre = true;
    preAndHalfState.state = true;
    preAndHalfState.stateScale = 0.5f;  // 16 × 8 memory beside a 32 × 16 pre picture
    const struct {
        const char* what;
        const char* text;
        ServiceSettings settings;
        SourcePixel source;
    } cases[] = {
        {"pre pass stepping by preTexel", kPreSteps, pre,
         [&](int x, int y) { return std::make_pair(clampX(x + 1), clampY(y + 1)); }},
        {"state pass stepping by stateTexel", kStateSteps, state,
         [&](int x, int y) { return std::make_pair(clampX(x + 1), clampY(y + 1)); }},
        // Memory cell (x/2, y/2) has its centre on pre texel 2·(x/2) + 1; 1.5 pre texels on
        // is texel 2·(x/2) + 2.
        {"state pass stepping through the pre picture by preTexel", kStateStepsThroughPre, preAndHalfState,
         [&](int x, int y) { return std::make_pair(clampX(x / 2 * 2 + 2), clampY(y / 2 * 2 + 2)); }},
        {"main pass stepping through the pre picture by preTexel", kMainStepsThroughPre, pre,
         [&](int x, int y) { return std::make_pair(clampX(x + 1), clampY(y + 1)); }},
    };
    HostTexture input(kW, kH, ColumnPicture(kW, kH));
    HostTarget target(kW, kH, GL_RGBA32F);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EffectRun run(c.text, c.settings, kW, kH);
        ASSERT_TRUE(run.Ready());
        ASSERT_EQ(run.Frame(input, target, 1.0), FF_SUCCESS);
        ASSERT_EQ(run.Effect().GetPrePass().Size(), (c.settings.pre ? fields::TargetSize{kW, kH} : fields::TargetSize{}));
        if (c.settings.state) {
            ASSERT_EQ(run.Effect().GetStatePass().Size(),
                      (fields::TargetSize{int(kW * c.settings.stateScale), int(kH * c.settings.stateScale)}));
        }
        const std::string report = MismatchReport(target.Read(), kW, kH, c.source);
        EXPECT_TRUE(report.empty()) << "a one-texel step of the " << c.what
                                    << " does not reach the next column and row: " << report;
    }
}

}  // namespace
}  // namespace servicetest
