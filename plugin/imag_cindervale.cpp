#include "plugin/imag_cindervale.h"

#include "plugin/imag_cindervale_shader.h"

namespace {
// Set-up values handed to the framework.
constexpr int kMake3D = 1;             // adds Studio_3D and composes the studio relighting
constexpr int kAutoMaterialFragment = 0;  // "Auto" debris stands for "Fragment"
constexpr int kScopeFullFrame = 2;     // Scope defaults to "Full Frame", Mask_Source to alpha
}  // namespace

IMAG_Cindervale::IMAG_Cindervale() {
    using ffglqs::ParamRange;
    AddParam(ParamRange::Create("Amount", 0.8f, {0.f, 1.f}));
    AddParam(ParamRange::Create("Contrast", 0.35f, {0.f, 1.f}));
    AddParam(ParamRange::Create("Saturation", 1.15f, {0.f, 2.f}));
    AddParam(ParamRange::Create("Balance", 0.5f, {0.f, 1.f}));
    AddParam(ParamRange::Create("Volume_3D", 0.f, {0.f, 1.f}));
    AddParam(ParamRange::Create("Mix", 1.f, {0.f, 1.f}));
    SetupFramework(plugin::kCindervaleFS, kMake3D, kAutoMaterialFragment, kScopeFullFrame);
}

IMAG_Cindervale::~IMAG_Cindervale() = default;
