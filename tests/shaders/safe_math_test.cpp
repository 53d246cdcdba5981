// Guarded math, reached the way effects reach it: plain GLSL names in the effect text,
// rewritten by the composition, evaluated on the GPU.
#include "tests/support/case_shader.h"
#include "tests/support/egl_context.h"
#include "tests/support/shader_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// One row of the table. The expression lists the arguments of a single vec4, so `a, b, c, d`
// checks four scalar results and `normalize(vec3(zero)), 0.0` pads a vec3 to four components.
struct MathCase {
    const char* expression;  // GLSL vec4 expression; `zero` is a uniform left at 0
    testsupport::Rgba expected;
};

// Single-precision results: 1e-5 relative is ample for log/atan; exact guards compare at 0.
constexpr float kRelTolerance = 1e-5f;

// Adding the uniform `zero` keeps the arguments from being constant expressions, so the guards are
// evaluated at run time rather than folded while the shader compiles.
TEST(SafeMath, GuardedWrappersGiveDefinedResultsAtTheirEdges) {
    const float pi = 3.14159265f;
    // Reversed smoothstep edges still interpolate: for (1.0, 0.0, 0.25), t = (0.25 - 1) / (0 - 1)
    // = 0.75 and t * t * (3 - 2t) = 0.84375. Equal edges act as a step that is 1 at the edge
    // itself. Logs of zero are expected at the log of 1e-30.
    const MathCase cases[] = {
        {"pow(-2.0 + zero, 2.0), pow(zero, zero), sqrt(-1.0 + zero), 0.0", {0, 1, 0, 0}},
        {"log(zero), log2(zero), atan(zero, zero), atan(zero, -1.0)",
         {std::log(1e-30f), std::log2(1e-30f), 0, pi}},
        {"normalize(vec3(zero)), 0.0", {0, 0, 1, 0}},
        {"normalize(vec2(zero)), normalize(vec2(3.0, 4.0) + zero)", {0, 0, 0.6f, 0.8f}},
        {"normalize(vec4(zero))", {0, 0, 0, 0}},
        {"smoothstep(1.0, 0.0, 0.25 + zero), smoothstep(0.5, 0.5, 0.49 + zero), "
         "smoothstep(0.5, 0.5, 0.5 + zero), smoothstep(0.0, 1.0, 0.5 + zero)",
         {0.84375f, 0, 1, 0.5f}},
        {"smoothstep(vec3(0.0, 1.0, 0.5), vec3(1.0, 0.0, 0.5), vec3(0.25, 0.25, 0.6) + zero), 0.0",
         {0.15625f, 0.84375f, 1, 0}},
        {"smoothstep(0.0, 1.0, vec4(-1.0, 0.25, 0.75, 2.0) + zero)", {0, 0.15625f, 0.84375f, 1}},
        {"pow(vec3(-1.0, 4.0, zero), vec3(2.0, 0.5, 0.0)), sqrt(4.0 + zero)", {0, 2, 1, 2}},
        {"pow(zero, -1.0) * 1e-30, inversesqrt(4.0 + zero), atan(1.0 + zero), log(vec3(1.0 + zero)).x",
         {1, 0.5f, pi / 4, 0}},
        {"log(vec2(zero)), log2(vec4(zero)).xy", {std::log(1e-30f), std::log(1e-30f), std::log2(1e-30f),
                                                  std::log2(1e-30f)}},
    };
    std::vector<std::string> expressions;
    for (const auto& c : cases) expressions.push_back(c.expression);

    testsupport::MainContext();
    testsupport::RenderRequest r;
    r.fragment = testsupport::CaseTableFragment(expressions, "uniform float zero;\n");
    // One pixel per expression in table order, so column i of the single row holds the result of
    // case i.
    r.width = int(expressions.size());
    auto out = testsupport::Render(r);
    ASSERT_TRUE(out.ok);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto got = out.At(int(i), 0);
        for (int k = 0; k < 4; ++k) {
            float want = cases[i].expected[k];
            // The tolerance is relative only above magnitude 1: log(1e-30) is about -69.1 and gets
            // about 6.9e-4, while an expected 0 or 0.5 gets 1e-5.
            EXPECT_NEAR(got[k], want, kRelTolerance * std::max(1.0f, std::fabs(want)))
                << cases[i].expression << " component " << k;
        }
    }
}

}  // namespace
