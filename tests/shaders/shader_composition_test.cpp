// Text edits of the composition (string level) and that composed texts compile and link.
#include "framework/shader_composition.h"
#include "plugin/imag_cindervale_shader.h"
#include "shaders/safe_math.h"
#include "tests/support/egl_context.h"
#include "tests/support/fragment_builder.h"
#include "tests/support/shader_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using framework::ComposeMainPass;
using framework::ComposePrePass;
using framework::ComposeStatePass;
using framework::CompositionSwitches;
using framework::RewriteSafeMathCalls;

// Both strings are complete texts compared exactly, so a case also proves that everything around
// the edit stays untouched.
struct TextCase {
    const char* input;
    const char* expected;
};

// A name counts as a call only if no letter, digit, underscore or dot precedes it and an opening
// bracket follows, with at most blanks or tabs between. Matching is case-sensitive, which is why
// `fxSqrt` does not match `sqrt` and a second rewrite changes nothing.
TEST(ShaderComposition, RewritesOnlyCallsThatStartAnIdentifier) {
    const TextCase cases[] = {
        {"x = sqrt(a);", "x = fxSqrt(a);"},
        {"x = sqrt \t (a);", "x = fxSqrt \t (a);"},        // blanks and tabs are skipped
        {"x = sqrt\n(a);", "x = sqrt\n(a);"},              // a line break is not
        {"x = inversesqrt(a);", "x = inversesqrt(a);"},
        {"x = v.pow(a); y = my_pow(a); z = xpow(a); w = 2pow(a);",
         "x = v.pow(a); y = my_pow(a); z = xpow(a); w = 2pow(a);"},
        {"x = powf(a); y = pow;", "x = powf(a); y = pow;"},  // followed by more identifier / no call
        {"sqrt(a)", "fxSqrt(a)"},                          // at the very start
        {"x = sqrt", "x = sqrt"},                          // at the very end, nothing after it
        {"x = sqrt ", "x = sqrt "},                        // only blanks after it
        {"a = log2(x) + log(y);", "a = fxLog2(x) + fxLog(y);"},
        {"a = log2 (x);", "a = fxLog2 (x);"},
        {"s = smoothstep(0.,1.,x)*normalize(v).x+atan(y,x)+pow(b,e);",
         "s = fxSmoothstep(0.,1.,x)*fxNormalize(v).x+fxAtan(y,x)+fxPow(b,e);"},
        {"(pow(pow(a,b),c))", "(fxPow(fxPow(a,b),c))"},
        {"fxSqrt(a) + fxLog2(b)", "fxSqrt(a) + fxLog2(b)"},  // already rewritten text stays
        {"exp(a) + mod(a,b) + length(v)", "exp(a) + mod(a,b) + length(v)"},
    };
    for (const auto& c : cases) EXPECT_EQ(RewriteSafeMathCalls(c.input), c.expected) << "input: " << c.input;
}

// The search is for the literal text `void main()`, with no parsing of GLSL: different spacing is
// not found, a comment can use up the single replacement, and text without a match comes back
// unchanged.
TEST(ShaderComposition, RenamesTheFirstExactEntryPointOnly) {
    const TextCase cases[] = {
        {"void main() { }", "void fxMainQor() { }"},
        {"void main( ) { }", "void main( ) { }"},
        {"void  main() { }", "void  main() { }"},
        {"// void main()\nvoid main() { }", "// void fxMainQor()\nvoid main() { }"},
        {"void main() {} void main() {}", "void fxMainQor() {} void main() {}"},
        {"float f() { return 1.0; }", "float f() { return 1.0; }"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(framework::RenameEntryPoint(c.input, "fxMainQor"), c.expected) << "input: " << c.input;
}

// Unlike the call rewrite, this is a plain substring replacement with no identifier boundaries.
// Adjacent matches are both replaced, so `i_uvi_uv` becomes `fxUVfxUV`.
TEST(ShaderComposition, ReplacesEveryInputCoordinateEvenInsideIdentifiers) {
    const TextCase cases[] = {
        {"vec2 p = i_uv;", "vec2 p = fxUV;"},
        {"i_uvScaled + my_i_uv + ai_uvb", "fxUVScaled + my_fxUV + afxUVb"},
        {"i_uvi_uv", "fxUVfxUV"},
        {"i_u v", "i_u v"},
    };
    for (const auto& c : cases) EXPECT_EQ(framework::ReplaceInputCoordinate(c.input), c.expected);
}

// Words inside comments count as mentions too. The last check fixes that the Cindervale text has
// none, which CindervaleSwitches relies on to turn generic inertia on.
TEST(ShaderComposition, BodyPhysicsIsDetectedCaseSensitively) {
    EXPECT_TRUE(framework::MentionsBodyPhysics("vec2 v = bodyVel(uv);"));
    EXPECT_TRUE(framework::MentionsBodyPhysics("// follows inertia"));
    EXPECT_FALSE(framework::MentionsBodyPhysics("// Inertia and BodyVel"));
    EXPECT_FALSE(framework::MentionsBodyPhysics(plugin::kCindervaleFS));
}

// Generic inertia is on only for effects that do not handle body physics themselves. For
// Cindervale this gives true, matching the `FX_GENERIC_INERTIA 1` expected at the top of the main
// pass.
CompositionSwitches CindervaleSwitches() {
    CompositionSwitches s;
    s.genericInertia = !framework::MentionsBodyPhysics(plugin::kCindervaleFS);
    s.make3D = true;
    s.motionReveal = true;
    s.brand = false;
    return s;
}

TEST(ShaderComposition, MainPassPiecesComeInOrderAndEverythingAfterSafeMathIsRewritten) {
    const std::string code = ComposeMainPass(plugin::kCindervaleFS, CindervaleSwitches());
    const std::string switches =
        "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1\n#define FX_BRAND 0\n";
    // Comparing at offset 0 demands that the switch lines are the very first text, not merely
    // present somewhere.
    ASSERT_EQ(code.compare(0, switches.size(), switches), 0) << code.substr(0, 120);
    const char* markers[] = {"vec2 fxUV;", "uniform float fxInertiaPre;", "float fxPow(float x",
                             "QorFX common", "end common", "IMAG helpers", "void fxMainQor()", "void main()",
                             "fxMainQor();"};
    // Each search starts at the previous marker's position, so a piece that appears only earlier
    // in the text is reported as missing. This checks order and presence in one pass.
    std::size_t last = 0;
    for (const char* m : markers) {
        std::size_t at = code.find(m, last);
        ASSERT_NE(at, std::string::npos) << m;
        last = at;
    }
    // The first `i_uv` after the helpers must be the same one as the first after the wrapper's
    // `void main()`. One left in the effect text would be found sooner and make the two offsets
    // differ.
    EXPECT_EQ(code.find("i_uv", code.find("IMAG helpers")), code.find("i_uv", code.find("void main()")))
        << "the effect text keeps no i_uv; the wrapper does";
    // Offset just past the safe-math block. If the block were not found this sum would wrap, but
    // the assertion below ends the test before the offset is used.
    const std::size_t tail = code.find(shaders::kSafeMathFS) + std::string(shaders::kSafeMathFS).size();
    ASSERT_NE(code.find(shaders::kSafeMathFS), std::string::npos) << "safe-math block is not rewritten";
    // Rewriting again must change nothing, which means no rewritable call is left after the block.
    EXPECT_EQ(RewriteSafeMathCalls(code.substr(tail)), code.substr(tail));
    // These two calls show that the effect text really contained guarded names and that they were
    // renamed.
    EXPECT_NE(code.find("fxSmoothstep(0.02, 0.5, texture(revealField"), std::string::npos);
    EXPECT_NE(code.find("0.04 * fxSqrt("), std::string::npos);
}

// Switches left at their defaults print 0, and the order of the lines is fixed. The last line has
// no newline, so the composition has to supply the one expected after it in the main pass.
TEST(ShaderComposition, SwitchLinesCarryOneDigitEach) {
    CompositionSwitches s;
    s.make3D = true;
    s.brand = true;
    EXPECT_EQ(framework::SwitchLines(s),
              "#define FX_GENERIC_INERTIA 0\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 0\n#define FX_BRAND 1");
}

// Uses `i_uv` both as a value and inside an identifier, and calls sqrt in fxState, so one text
// shows what the pre and state variants keep and what they rewrite.
const char* kVariantEffect = R"(
vec2 keep_i_uv() { return i_uv; }
vec4 fxPre(vec2 uv) { return vec4(uv, 0.0, 1.0); }
vec4 fxState(vec2 uv) { return vec4(uv, sqrt(uv.x), 1.0); }
void main() { fragColor = vec4(i_uv, 0.0, 1.0); }
)";

TEST(ShaderComposition, PreAndStateVariantsKeepInputCoordinateAndCarryNoSwitches) {
    // Pairs each composed text with the define it must start with, so both variants go through the
    // same checks.
    struct Variant {
        std::string code;
        const char* header;
    } variants[] = {{ComposePrePass(kVariantEffect), "#define FX_PRE 1\n"},
                    {ComposeStatePass(kVariantEffect), "#define FX_STATE 1\n"}};
    for (const auto& v : variants) {
        EXPECT_EQ(v.code.compare(0, std::string(v.header).size(), v.header), 0);
        EXPECT_EQ(v.code.find("FX_GENERIC_INERTIA"), std::string::npos);
        EXPECT_EQ(v.code.find("inertiaField"), std::string::npos);
        EXPECT_NE(v.code.find("vec2 keep_i_uv() { return i_uv; }"), std::string::npos);
        // The effect's own main is renamed out of the way, but its `i_uv` stays, whereas the main
        // pass replaces it with `fxUV`.
        EXPECT_NE(v.code.find("void fxUnusedMainQor() { fragColor = vec4(i_uv"), std::string::npos);
        EXPECT_NE(v.code.find("fxSqrt(uv.x)"), std::string::npos);
    }
}

// String checks cannot show that the pieces form valid GLSL, so the same compositions go to the
// real compiler here. That needs a current GL context, hence MainContext first.
TEST(ShaderComposition, ComposedTextsCompileAndLink) {
    testsupport::MainContext();
    EXPECT_TRUE(testsupport::Compiles(
        testsupport::BuildEffectFragment(ComposeMainPass(plugin::kCindervaleFS, CindervaleSwitches()))));
    EXPECT_TRUE(testsupport::Compiles(testsupport::BuildEffectFragment(ComposePrePass(kVariantEffect))));
    EXPECT_TRUE(testsupport::Compiles(testsupport::BuildEffectFragment(ComposeStatePass(kVariantEffect))));
}

// Entry points that RenameEntryPoint misses or misplaces are not caught while composing; they
// surface as compile errors. The empty switches leave every feature at its default.
TEST(ShaderComposition, BrokenEntryPointsFailWithFragmentShaderError) {
    testsupport::MainContext();
    const char* broken[] = {
        "void main( ) { fragColor = vec4(1.0); }",                       // blank inside: two mains
        "vec4 notAnEntry() { return vec4(1.0); }",                       // no fxMainQor at all
        "// void main()\nvoid main() { fragColor = vec4(1.0); }",       // comment takes the name
    };
    for (const char* effect : broken) {
        testing::internal::CaptureStderr();
        bool ok = testsupport::Compiles(testsupport::BuildEffectFragment(ComposeMainPass(effect, {})));
        // Fetching the output also ends the capture. It must happen in each round before the next
        // CaptureStderr, since googletest allows only one stderr capture at a time.
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << effect;
        EXPECT_NE(err.find("Fragment Shader error: "), std::string::npos) << effect << "\n" << err;
    }
}

}  // namespace
