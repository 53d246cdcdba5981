#include "plugin/imag_cindervale.h"

#include "plugin/cindervale_grade_cpu.h"
#include "plugin/imag_cindervale_shader.h"

namespace {
// Set-up values handed to the framework.
constexpr int kMake3D = 1;             // adds Studio_3D and composes the studio relighting
constexpr int kAutoMaterialFragment = 0;  // "Auto" debris stands for "Fragment"
constexpr int kScopeFullFrame = 2;     // Scope defaults to "Full Frame", Mask_Source to alpha
// The group a host that shows groups folds the effect's own six controls into.
constexpr const char* kGradeGroup = "Grade";
}  // namespace

IMAG_Cindervale::IMAG_Cindervale() {
    using ffglqs::ParamRange;
    const plugin::GradeControls defaults;
    AddParam(ParamRange::Create("Amount", defaults.amount, {0.f, 1.f}));
    AddParam(ParamRange::Create("Contrast", defaults.contrast, {0.f, 1.f}));
    AddParam(ParamRange::Create("Saturation", defaults.saturation, {0.f, 2.f}));
    AddParam(ParamRange::Create("Balance", defaults.balance, {0.f, 1.f}));
    AddParam(ParamRange::Create("Volume_3D", defaults.volume3D, {0.f, 1.f}));
    AddParam(ParamRange::Create("Mix", defaults.mix, {0.f, 1.f}));
    for (unsigned i = 0; i < GetParamCount(); ++i) SetParamGroup(i, kGradeGroup);
    SetupFramework(plugin::kCindervaleFS, kMake3D, kAutoMaterialFragment, kScopeFullFrame);
}

IMAG_Cindervale::~IMAG_Cindervale() = default;
