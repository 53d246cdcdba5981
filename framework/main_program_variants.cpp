#include "framework/main_program_variants.h"

namespace framework {
namespace {

const char kInertiaPreUniform[] = "uniform float fxInertiaPre;";
const char kVolumeUniform[] = "uniform float Volume_3D;\n";

// Features the composition left out cannot be switched on; the choice of inertia source
// only matters with inertia.
MainFeatures Normalised(const CompositionSwitches& composed, MainFeatures f) {
    f.inertia = f.inertia && composed.genericInertia;
    f.inertiaPre = f.inertiaPre && f.inertia;
    f.make3D = f.make3D && composed.make3D;
    f.reveal = f.reveal && composed.motionReveal;
    return f;
}

}  // namespace

std::string WithoutVolumeUniform(std::string fragmentText) {
    const std::size_t at = fragmentText.find(kVolumeUniform);
    if (at != std::string::npos)
        fragmentText.replace(at, sizeof(kVolumeUniform) - 1, "const float Volume_3D = 0.0;\n");
    return fragmentText;
}

std::string MainVariantCode(const std::string& composedCode, const CompositionSwitches& composed,
                            const MainFeatures& requested) {
    const std::string lines = SwitchLines(composed);
    if (composedCode.compare(0, lines.size(), lines) != 0) return std::string();
    const MainFeatures active = Normalised(composed, requested);

    CompositionSwitches variant = composed;
    variant.genericInertia = active.inertia;
    variant.make3D = active.make3D;
    variant.motionReveal = active.reveal;
    // Variants also take the lean forms (FX_LEAN): the studio and volume reliefs without
    // the work whose result goes unused, and the displacement read from its two-channel
    // copy. The same bytes, fewer reads; the frame binds the copy (see BindMainProgram).
    std::string code = SwitchLines(variant) + "\n#define FX_LEAN 1" + composedCode.substr(lines.size());

    // With inertia compiled in, its source is fixed: the wrapper's test of fxInertiaPre then
    // folds away together with the path not taken.
    if (active.inertia) {
        const std::size_t at = code.find(kInertiaPreUniform);
        if (at == std::string::npos) return std::string();
        code.replace(at, sizeof(kInertiaPreUniform) - 1,
                     active.inertiaPre ? "const float fxInertiaPre = 1.0;" : "const float fxInertiaPre = 0.0;");
    }
    return code;
}

void MainProgramVariants::SetComposition(const std::string& composedCode, const CompositionSwitches& composed) {
    code_ = composedCode;
    composed_ = composed;
}

int MainProgramVariants::Slot(const MainFeatures& f) {
    return (f.inertia ? 1 : 0) | (f.inertiaPre ? 2 : 0) | (f.make3D ? 4 : 0) | (f.reveal ? 8 : 0) |
           (f.volume ? 0 : 16);
}

void MainProgramVariants::Start(const MainFeatures& requested, const std::string& vertexText,
                                const FragmentBuilder& fragmentBuilder) {
    const MainFeatures active = Normalised(composed_, requested);
    const int slot = Slot(active);
    ffglex::FFGLShader& program = programs_[slot];
    if (program.GetGLID() || failed_[slot]) return;
    const std::string code = MainVariantCode(code_, composed_, active);
    if (code.empty() ||
        !program.StartCompile(vertexText,
                              active.volume ? fragmentBuilder(code) : WithoutVolumeUniform(fragmentBuilder(code))))
        failed_[slot] = true;
}

ffglex::FFGLShader* MainProgramVariants::Get(const MainFeatures& requested, const std::string& vertexText,
                                             const FragmentBuilder& fragmentBuilder) {
    Start(requested, vertexText, fragmentBuilder);
    const int slot = Slot(Normalised(composed_, requested));
    ffglex::FFGLShader& program = programs_[slot];
    switch (program.Build()) {
        case ffglex::BuildState::kReady: return &program;
        case ffglex::BuildState::kPending: return nullptr;
        case ffglex::BuildState::kFailed: break;
    }
    failed_[slot] = true;
    return nullptr;
}

void MainProgramVariants::Release() {
    for (int i = 0; i < kSlots; ++i) {
        programs_[i].FreeGLResources();
        failed_[i] = false;
    }
}

}  // namespace framework
