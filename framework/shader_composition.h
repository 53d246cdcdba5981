// Turns an effect's fragment text (a plain shader with its own "void main()" writing
// fragColor) into the codes the framework compiles: the main pass, and the optional pre
// and state variants. Pure string work, no GL.
//
// Each code is later prefixed by the FFGL fragment builder (header + one uniform line per
// parameter), so the final order of a main program is: header, parameter uniforms, switch
// lines, effect header, safe-math block, common prelude, the effect's code, main wrapper.
#pragma once

#include <string>

namespace framework {

// Compile-time switches of the main pass, written as "#define FX_... 0|1" lines.
struct CompositionSwitches {
    bool genericInertia = false;
    bool make3D = false;
    bool motionReveal = false;
    bool brand = false;
};

// The four "#define" lines, without a newline after the last digit.
std::string SwitchLines(const CompositionSwitches& switches);

// Rewrites calls of smoothstep, normalize, sqrt, pow, atan, log2 and log (in that order)
// into their fx-prefixed guarded wrappers. A name is rewritten where it starts the text or
// follows a character other than a letter, digit, '_' or '.', and is followed (after
// blanks and tabs only) by '('. inversesqrt is never touched.
std::string RewriteSafeMathCalls(std::string text);

// Replaces the first "void main()" (written exactly so) by "void <newName>()".
std::string RenameEntryPoint(std::string text, const std::string& newName);

// Plain substring replacement of every "i_uv" by "fxUV", word boundaries ignored.
std::string ReplaceInputCoordinate(std::string text);

// True when the text names "bodyVel" or "inertia" anywhere (case-sensitive, comments
// included): such an effect handles body physics itself and gets no generic inertia.
bool MentionsBodyPhysics(const std::string& effectText);

// The main-pass code: switch lines + effect header + safe-math block + rewritten
// (prelude + effect with fxMainQor and fxUV + main wrapper).
std::string ComposeMainPass(const std::string& effectText, const CompositionSwitches& switches);

// The pre-pass code: pre header + safe-math block + rewritten (prelude + effect with its
// main renamed fxUnusedMainQor, i_uv kept + pre main). The effect must define fxPre.
std::string ComposePrePass(const std::string& effectText);

// The state-pass code, like the pre pass with the state header and main (needs fxState).
std::string ComposeStatePass(const std::string& effectText);

}  // namespace framework
