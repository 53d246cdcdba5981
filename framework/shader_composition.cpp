/*
 * Builds each shader code by joining fixed blocks around the effect's text. The effect's entry
 * point is renamed first, then prelude, effect and closing block are joined and their math calls
 * redirected to the fx wrappers together. Headers and the safe-math block are put in front only
 * after that, so a built-in called inside them stays the built-in.
 */
#include "framework/shader_composition.h"

#include "shaders/common_prelude.h"
#include "shaders/effect_wrappers.h"
#include "shaders/safe_math.h"

#include <utility>

namespace framework {
namespace {

const char kEntryPoint[] = "void main()";

// Rewriting order matters: log2 goes before log, and every replacement starts with "fx"
// plus a capital letter, so rewritten text never qualifies for a later name.
const std::pair<const char*, const char*> kSafeMathRenames[] = {
    {"smoothstep", "fxSmoothstep"}, {"normalize", "fxNormalize"}, {"sqrt", "fxSqrt"},
    {"pow", "fxPow"},               {"atan", "fxAtan"},           {"log2", "fxLog2"},
    {"log", "fxLog"},
};

// Plain range checks ignore the locale and accept negative char values, so UTF-8 bytes count as
// separators.
bool IsAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A name continues an identifier or member access when preceded by one of these.
bool ContinuesIdentifier(char c) { return IsAsciiLetterOrDigit(c) || c == '_' || c == '.'; }

// In "inversesqrt(x)" the 'e' before "sqrt" rules the match out, while "sqrt (x)" passes. A line
// break before the parenthesis does not count as a call.
bool IsCallAt(const std::string& text, std::size_t pos, std::size_t length) {
    if (pos > 0 && ContinuesIdentifier(text[pos - 1])) return false;
    std::size_t q = pos + length;
    while (q < text.size() && (text[q] == ' ' || text[q] == '\t')) ++q;
    return q < text.size() && text[q] == '(';
}

// The search resumes right after the new name, so nested calls are found too: "sqrt(sqrt(x))"
// becomes "fxSqrt(fxSqrt(x))".
std::string RewriteCallsOf(std::string text, const std::string& name, const std::string& replacement) {
    std::size_t pos = text.find(name);
    while (pos != std::string::npos) {
        if (IsCallAt(text, pos, name.size())) {
            text.replace(pos, name.size(), replacement);
            pos = text.find(name, pos + replacement.size());
        } else {
            pos = text.find(name, pos + 1);
        }
    }
    return text;
}

// Shared by the pre and state variants, which differ only in their header and main.
std::string ComposeVariant(const std::string& effectText, const char* header, const char* mainText) {
    std::string joined = shaders::CommonPrelude() + RenameEntryPoint(effectText, "fxUnusedMainQor") + mainText;
    return std::string(header) + shaders::kSafeMathFS + RewriteSafeMathCalls(std::move(joined));
}

}  // namespace

// The last line stays open, so the text that follows must begin with a line break or it would join
// the FX_BRAND value.
std::string SwitchLines(const CompositionSwitches& s) {
    auto digit = [](bool on) { return on ? "1" : "0"; };
    return std::string("#define FX_GENERIC_INERTIA ") + digit(s.genericInertia) + "\n#define FX_MAKE_3D " +
           digit(s.make3D) + "\n#define FX_MOTION_REVEAL " + digit(s.motionReveal) + "\n#define FX_BRAND " +
           digit(s.brand);
}

std::string RewriteSafeMathCalls(std::string text) {
    for (const auto& rename : kSafeMathRenames) text = RewriteCallsOf(std::move(text), rename.first, rename.second);
    return text;
}

std::string RenameEntryPoint(std::string text, const std::string& newName) {
    std::size_t pos = text.find(kEntryPoint);
    // sizeof counts the terminating zero, hence the minus 1. Text without this exact spelling,
    // such as "void main( )", comes back unchanged.
    if (pos != std::string::npos) text.replace(pos, sizeof(kEntryPoint) - 1, "void " + newName + "()");
    return text;
}

// Longer names change as well: "vi_uv2" becomes "vfxUV2".
std::string ReplaceInputCoordinate(std::string text) {
    static const std::string from = "i_uv";
    static const std::string to = "fxUV";
    std::size_t pos = text.find(from);
    while (pos != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos = text.find(from, pos + to.size());
    }
    return text;
}

bool MentionsBodyPhysics(const std::string& effectText) {
    return effectText.find("bodyVel") != std::string::npos || effectText.find("inertia") != std::string::npos;
}

std::string ComposeMainPass(const std::string& effectText, const CompositionSwitches& switches) {
    // Both replacements run on the effect alone, before joining, so any "i_uv" or "void main()" in
    // the prelude and wrapper survives.
    std::string effect = ReplaceInputCoordinate(RenameEntryPoint(effectText, "fxMainQor"));
    std::string joined = shaders::CommonPrelude() + effect + shaders::kMainWrapperFS;
    return SwitchLines(switches) + shaders::kEffectHeaderFS + shaders::kSafeMathFS +
           RewriteSafeMathCalls(std::move(joined));
}

std::string ComposePrePass(const std::string& effectText) {
    return ComposeVariant(effectText, shaders::kPreHeaderFS, shaders::kPreMainFS);
}

std::string ComposeStatePass(const std::string& effectText) {
    return ComposeVariant(effectText, shaders::kStateHeaderFS, shaders::kStateMainFS);
}

}  // namespace framework
