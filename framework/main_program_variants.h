// Main-pass programs compiled without the wrapper features that are off this frame.
//
// The composed main-pass code carries its switches as "#define FX_... 0|1" lines, and the
// wrapper guards inertia, studio 3D and motion reveal both with those switches and with a
// test of a uniform (and the volume relief returns early at amount 0). A GPU that runs
// shaders in lock-step (llvmpipe among them) pays for the body of a branch on a uniform
// even when no pixel takes it, so a feature that is off still costs its texture reads. A variant is the same code with the switch of every
// feature that is off this frame turned to 0, and with the choice between the per-frame
// inertia low-pass and the per-pixel taps fixed at compile time. A feature is treated as
// off exactly when the wrapper's own test of its uniform would skip it, so a variant draws
// the same bytes as the full program.
//
// Variants are started on first need (or ahead of it, see Start) through the program
// cache, so instances share them, and released with the framework. With the driver's
// parallel compilation a variant that is still compiling is not used: the full program,
// which draws the same bytes, draws until the variant is built, so a feature switched on
// mid-show never holds a frame up for a compile. Without the extension a variant is
// compiled when first needed, in that frame.
#pragma once

#include "ffgl/shader.h"
#include "framework/shader_composition.h"

#include <functional>
#include <string>

namespace framework {

// What the wrapper will do this frame.
struct MainFeatures {
    bool inertia = false;     // Inertia > 0 (generic inertia composed in)
    bool inertiaPre = false;  // the displacement comes from the per-frame low-pass
    bool make3D = false;      // Studio_3D > 0.001
    bool reveal = false;      // Motion_Mode > 0.5 and Motion > 0.001
    // False when the effect's Volume_3D parameter is exactly 0: the variant then declares
    // it a constant 0, so the volume relief, which returns the colour as it is at that
    // amount, folds away with its field reads.
    bool volume = true;
};

// The fragment text of a variant with the Volume_3D uniform that the header declares
// replaced by the constant 0. Unchanged when the header declares no such uniform.
std::string WithoutVolumeUniform(std::string fragmentText);

// The variant text of a composed main-pass code: its switch lines with every feature that
// is off turned to 0 and fxInertiaPre made a constant. Empty when the code does not start
// with the switch lines of `composed` (it is then not ours to rewrite).
std::string MainVariantCode(const std::string& composedCode, const CompositionSwitches& composed,
                            const MainFeatures& active);

class MainProgramVariants {
public:
    // The composed code and its switches; set once, before the first Get.
    void SetComposition(const std::string& composedCode, const CompositionSwitches& composed);

    using FragmentBuilder = std::function<std::string(const std::string&)>;

    // The program for these features, started on first need with `fragmentBuilder`
    // (the FFGL fragment header and parameter uniforms in front of the code) and
    // `vertexText`. Null when it cannot be compiled or is still compiling; a failed variant
    // is not tried again until Release.
    ffglex::FFGLShader* Get(const MainFeatures& active, const std::string& vertexText,
                            const FragmentBuilder& fragmentBuilder);

    // Starts the variant for these features unless it exists or failed, without waiting
    // for it: for the variants a show is likely to switch to.
    void Start(const MainFeatures& active, const std::string& vertexText, const FragmentBuilder& fragmentBuilder);

    void Release();

private:
    static constexpr int kSlots = 32;
    static int Slot(const MainFeatures& f);

    std::string code_;
    CompositionSwitches composed_;
    ffglex::FFGLShader programs_[kSlots];
    bool failed_[kSlots] = {};
};

}  // namespace framework
