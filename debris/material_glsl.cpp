/*
 * Writes a row's render constants as GLSL declarations. They carry the same names and types as the
 * uniform block they stand in for, so a constant added to one must be added to the other.
 */
#include "debris/material_glsl.h"

#include <cstdio>
#include <utility>

namespace debris {
namespace {

// A GLSL literal that reads back as exactly `v`.
std::string FloatLiteral(float v) {
    char text[32];
    // Nine significant digits bring any finite float back unchanged: 0.35f is written as
    // 0.349999994.
    std::snprintf(text, sizeof text, "%.9g", double(v));
    std::string literal = text;
    // 2.f prints as "2", an int in GLSL, and becomes "2.0"; "1e-05" is already a float literal.
    if (literal.find_first_of(".e") == std::string::npos) literal += ".0";
    return literal;
}

}  // namespace

const char kMaterialUniforms[] =
    "uniform float mLife;\nuniform float mStretch;\nuniform float mExpand;\nuniform float mTwinkle;\n"
    "uniform float mAdditive;\nuniform float mQuant;\nuniform float mFlutA;\nuniform float mFlutW;\n"
    "uniform int mShape;\n";

std::string MaterialConstants(const MaterialRow& row) {
    const std::pair<const char*, float> values[] = {
        {"mLife", row.mLife},         {"mStretch", row.mStretch}, {"mExpand", row.mExpand},
        {"mTwinkle", row.mTwinkle},   {"mAdditive", row.mAdditive}, {"mQuant", row.mQuant},
        {"mFlutA", row.mFlutA},       {"mFlutW", row.mFlutW}};
    std::string text;
    for (const auto& v : values) text += std::string("const float ") + v.first + " = " + FloatLiteral(v.second) + ";\n";
    return text + "const int mShape = " + std::to_string(row.mShape) + ";\n";
}

}  // namespace debris
