// What SetupFramework decides from an effect's declarations and text: the common
// parameters it adds, the settings, defaults and display names.
#include "framework/fx_base.h"
#include "plugin/imag_cindervale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds effects and reads back what SetupFramework made of them; the tests make no GL context and
// draw no frame. The real effect pins the complete parameter list and its order, while a small
// test effect varies the text, the 3D switch, the material row, the mask defaults and a parameter
// of its own. The last test turns to the calls a host makes by index and checks what they refuse.
const char* const kPlainEffect = "void main()\n{\n\tfragColor = texture( inputTexture, i_uv );\n}\n";

class TestEffect : public FXBase {
public:
    // The effect's own parameters must be added before SetupFramework runs, because it looks at
    // those already declared. A Motion_Sens added afterwards could not hold back the common motion
    // controls.
    TestEffect(const std::string& text, int make3D, int autoMaterialRow, int maskDefaults, bool ownMotionSens = false) {
        AddParam(ffglqs::ParamRange::Create("Amount", 0.5f, {0.f, 1.f}));
        if (ownMotionSens) AddParam(ffglqs::ParamRange::Create("Motion_Sens", 0.3f, {0.f, 1.f}));
        SetupFramework(text, make3D, autoMaterialRow, maskDefaults);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (unsigned i = 0; i < GetParamCount(); ++i) names.push_back(GetParamAt(i)->GetName());
        return names;
    }
    // A missing parameter gives -1, which is outside the 0 and 1 the tests expect, so it fails the
    // comparison instead of dereferencing null.
    float Default(const char* name) const { return GetParam(name) ? GetParam(name)->GetDefault() : -1.f; }
};

// Amount to Mix are the effect's own six and Motion_Mode to Render_Scale the fifteen common ones,
// 6 + 15 = 21. The order matters because hosts address parameters by index.
TEST(SetupFramework, CindervaleGetsTwentyOneParametersInOrder) {
    IMAG_Cindervale effect;
    const std::vector<std::string> expected = {
        "Amount", "Contrast", "Saturation", "Balance", "Volume_3D", "Mix", "Motion_Mode", "Motion", "Motion_Sens",
        "Motion_Decay", "Studio_3D", "Debris", "Collide", "Ground", "Material", "Edge_Smooth", "Inertia", "Scope",
        "Mask_Source", "Luma_Key", "Render_Scale"};
    // Has to be fatal: the loop below indexes the effect's parameters up to the expected size.
    ASSERT_EQ(effect.GetParamCount(), expected.size());
    for (unsigned i = 0; i < expected.size(); ++i) EXPECT_EQ(effect.GetParamAt(i)->GetName(), expected[i]);
    EXPECT_TRUE(effect.IsMotionFieldEnabled());
    EXPECT_TRUE(effect.IsMotionRevealEnabled());
    EXPECT_TRUE(effect.IsGenericInertia());
    EXPECT_EQ(effect.GetAutoMaterial(), 0);
    EXPECT_EQ(effect.GetParam("Scope")->GetValue(), 0.f);
    EXPECT_EQ(effect.GetParam("Mask_Source")->GetValue(), 0.f);
    EXPECT_EQ(effect.GetParam("Render_Scale")->GetDisplayName(), "Render Scale");
    EXPECT_EQ(effect.GetParam("Luma_Key")->GetDisplayName(), "Luma Key");
    EXPECT_EQ(effect.GetParam("Render Scale"), nullptr) << "lookups use the name, not the display name";
    EXPECT_TRUE(effect.GetPreSource().empty());
    EXPECT_TRUE(effect.GetStateSource().empty());
}

// The test effect declares only Amount, so it ends with 1 + 14 = 15 parameters; twenty is the same
// sum for an effect with six of its own.
TEST(SetupFramework, WithoutStudio3DThereAreTwenty) {
    TestEffect effect(kPlainEffect, 0, 0, 2);
    EXPECT_EQ(effect.GetParamCount(), 1u + 14u);
    EXPECT_EQ(effect.GetParam("Studio_3D"), nullptr);
}

TEST(SetupFramework, AnEffectWithItsOwnMotionSensKeepsItsMotionControls) {
    TestEffect effect(kPlainEffect, 1, 0, 2, /*ownMotionSens=*/true);
    for (const char* name : {"Motion_Mode", "Motion", "Motion_Decay"}) EXPECT_EQ(effect.GetParam(name), nullptr) << name;
    // 0.3 is the default given before SetupFramework ran, so the effect's own parameter was
    // neither replaced nor reset.
    EXPECT_FLOAT_EQ(effect.GetParam("Motion_Sens")->GetDefault(), 0.3f);
    EXPECT_FALSE(effect.IsMotionFieldEnabled());
    EXPECT_FALSE(effect.IsMotionRevealEnabled());
}

// The words are looked for in the whole text, comments included, and with case: "inertia" in a
// comment is enough to turn the generic path off, "Inertia" is not.
TEST(SetupFramework, GenericInertiaUnlessTheTextNamesBodyPhysics) {
    const struct {
        const char* text;
        bool generic;
    } cases[] = {
        {kPlainEffect, true},
        {"// follows the inertia of the body\nvoid main() { fragColor = vec4(0.0); }\n", false},
        {"void main() { vec2 v = bodyVel(vec2(0.5)); fragColor = vec4(v, 0.0, 1.0); }\n", false},
        {"// Inertia with a capital letter does not count\nvoid main() { fragColor = vec4(0.0); }\n", true},
    };
    for (const auto& c : cases) {
        TestEffect effect(c.text, 1, 0, 2);
        EXPECT_EQ(effect.IsGenericInertia(), c.generic) << c.text;
    }
}

// The material row is held to 0 to 9, so 12 becomes 9 and -3 becomes 0. Mask default 1 sets both
// Scope and Mask_Source to 1, and 2 sets both to 0; 0 and the out-of-range 7 give Scope 1 with
// Mask_Source 0.
TEST(SetupFramework, AutoMaterialIsClampedAndMaskDefaultsChooseScopeAndSource) {
    const struct {
        int autoMaterial, expectedMaterial, maskDefaults;
        float scope, source;
    } cases[] = {
        {12, 9, 1, 1, 1}, {-3, 0, 2, 0, 0}, {4, 4, 0, 1, 0}, {9, 9, 7, 1, 0},
    };
    for (const auto& c : cases) {
        TestEffect effect(kPlainEffect, 1, c.autoMaterial, c.maskDefaults);
        EXPECT_EQ(effect.GetAutoMaterial(), c.expectedMaterial);
        EXPECT_EQ(effect.Default("Scope"), c.scope) << c.maskDefaults;
        EXPECT_EQ(effect.Default("Mask_Source"), c.source) << c.maskDefaults;
    }
}

}  // namespace

namespace {

TEST(ParameterObjects, TextOperationsOnNumberParametersFailAndChangeNothing) {
    IMAG_Cindervale effect;
    for (unsigned i = 0; i < effect.GetParamCount(); ++i) {
        const float before = effect.GetFloatParameter(i);
        // The text is a readable number on purpose: the call must fail because of the parameter's
        // kind, not because parsing failed.
        EXPECT_EQ(effect.SetTextParameter(i, "0.25"), FF_FAIL) << i;
        EXPECT_EQ(effect.GetFloatParameter(i), before) << i;
    }
    // The count itself is the first index past the end, 21 here, where the last valid one is 20.
    EXPECT_EQ(effect.SetFloatParameter(effect.GetParamCount(), 0.5f), FF_FAIL);
    EXPECT_EQ(effect.GetParameterDisplay(effect.GetParamCount()), nullptr);
}

}  // namespace
