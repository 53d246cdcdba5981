/*
 * Draws three one-pass pictures with a shared quad: a plain copy of a texture, a colour grade of
 * it and a moving figure computed from the time alone. Initialise has to succeed before the first
 * draw. Copy and BareGrade select their program, set its uniforms and leave the texture and the
 * draw call to Draw, while Clip samples no texture and draws by itself. Draws end with no program
 * in use, whatever was in use before.
 */
#include "bench/reference_passes.h"

#include "framework/blit_fs.h"
#include "shaders/pass_vertex_shader.h"

namespace bench {
namespace {

// The plugin's grade with its default parameter values, sent as uniforms as the plugin
// sends its own.
const char* const kBareGradeFS = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D src;
uniform float Amount;
uniform float Contrast;
uniform float Saturation;
uniform float Balance;
uniform float Mix;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main()
{
    vec4 s4 = texture(src, uv);
    float a = s4.a;
    vec3 s = a > 1e-4 ? s4.rgb / a : vec3(0.0);
    float L = luma(s);
    vec3 tone = mix(vec3(0.0, 0.32, 0.38), vec3(1.0, 0.62, 0.3), smoothstep(Balance - 0.35, Balance + 0.35, L));
    vec3 col = mix(s, s * 0.5 + tone * L * 1.1 + tone * 0.12, Amount * 0.6);
    col = clamp(col, 0.0, 1.0);
    col = mix(col, col * col * (3.0 - 2.0 * col), Contrast);
    col = mix(vec3(luma(col)), col, Saturation);
    vec3 c = mix(s, clamp(col, 0.0, 1.0), Mix);
    fragColor = vec4(min(c, vec3(1.0)) * a, a);
}
)";

// A figure (body, head and a swinging arm) with a striped, shaded surface and soft edges
// on a transparent background, moving about 0.5 frame widths per second.
const char* const kClipFS = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform float t;
uniform float aspect;
float ellipse(vec2 p, vec2 c, vec2 r) { return length((p - c) / r) - 1.0; }
void main()
{
    vec2 p = vec2(uv.x * aspect, uv.y);
    float cx = aspect * (0.5 + 0.28 * sin(t * 2.1));
    float cy = 0.42 + 0.04 * sin(t * 4.3);
    float body = ellipse(p, vec2(cx, cy), vec2(0.12, 0.28));
    float head = ellipse(p, vec2(cx + 0.02 * sin(t * 3.0), cy + 0.36), vec2(0.075, 0.085));
    vec2 sh = vec2(cx + 0.1, cy + 0.15);
    float an = -0.6 + 1.2 * sin(t * 3.7);
    vec2 dir = vec2(cos(an), sin(an));
    vec2 q = p - sh;
    float along = clamp(dot(q, dir), 0.0, 0.26);
    float arm = length(q - dir * along) / 0.035 - 1.0;
    float d = min(min(body, head), arm);
    float alpha = clamp(0.5 - d * 12.0, 0.0, 1.0);
    float stripes = 0.5 + 0.5 * sin(p.y * 60.0 + p.x * 17.0);
    vec3 col = mix(vec3(0.85, 0.55, 0.35), vec3(0.2, 0.35, 0.7), stripes * 0.6);
    col *= 0.55 + 0.45 * clamp(1.0 - length(p - vec2(cx - 0.05, cy + 0.1)) * 2.0, 0.0, 1.0);
    fragColor = vec4(col * alpha, alpha);
}
)";

}  // namespace

// The chain stops at the first failure, so the quad is made only once all three programs have
// compiled.
bool ReferencePasses::Initialise() {
    return copy_.Compile(shaders::kPassVertexShader, framework::kBlitFS) &&
           grade_.Compile(shaders::kPassVertexShader, kBareGradeFS) &&
           clip_.Compile(shaders::kPassVertexShader, kClipFS) && quad_.Initialise();
}

void ReferencePasses::Release() {
    copy_.FreeGLResources();
    grade_.FreeGLResources();
    clip_.FreeGLResources();
    quad_.Release();
}

// Needs the caller's program in use with its sampler already set to unit 0, because the quad is
// drawn with the current program. Afterwards unit 0 is active with no 2D texture bound; earlier
// bindings are not restored.
void ReferencePasses::Draw(GLuint input) const {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, input);
    quad_.Draw();
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

void ReferencePasses::Copy(GLuint input) {
    auto& p = copy_;
    glUseProgram(p.GetGLID());
    p.Set("src", 0);
    Draw(input);
}

void ReferencePasses::BareGrade(GLuint input) {
    auto& p = grade_;
    glUseProgram(p.GetGLID());
    p.Set("src", 0);
    // With these values the shader blends in the toned colour by 0.8 * 0.6 = 0.48, and the
    // two-tone ramp runs from luma 0.15 to 0.85 around Balance. Mix at 1 outputs the graded colour
    // with none of the source mixed back.
    p.Set("Amount", 0.8f);
    p.Set("Contrast", 0.35f);
    p.Set("Saturation", 1.15f);
    p.Set("Balance", 0.5f);
    p.Set("Mix", 1.0f);
    Draw(input);
}

void ReferencePasses::Clip(double seconds) {
    auto& p = clip_;
    // Start values give an aspect of 1 if the query writes nothing.
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glUseProgram(p.GetGLID());
    p.Set("t", float(seconds));
    // A 1920 by 1080 viewport gives about 1.78. A height of 0 is replaced by 1 to avoid dividing
    // by zero.
    p.Set("aspect", float(viewport[2]) / float(viewport[3] > 0 ? viewport[3] : 1));
    quad_.Draw();
    glUseProgram(0);
}

}  // namespace bench
