#include "shaders/effect_wrappers.h"

namespace shaders {

const char* const kEffectHeaderFS = R"(
vec2 fxUV;
vec2 fxUV0;
uniform sampler2D revealField;
uniform sampler2D inertiaField;
uniform float fxInertiaPre;
)";

// Inertia: the spring displacement is low-passed (one fetch of the per-frame pass result,
// or nine golden-angle taps with a double-weight centre), capped at 0.02 uv and faded in
// between 0.0015 and 0.005 uv so a body at rest does not jitter. The taps' x offsets are
// scaled by height / width so they lie on a circle on screen.
// The steps after the effect (studio relief, reveal, brand) work on its guarded colour but
// may leave the premultiplied range, and hosts store parameters unclamped: the reveal
// weight stays within 0 … 1 and each step's result passes the output guard again. When no
// step runs, the effect's own (guarded) result goes out as it is.
const char* const kMainWrapperFS = R"(
void main()
{
    vec2 uv0 = i_uv / maxUV;
    fxUV = i_uv;
    fxUV0 = i_uv;
#if FX_GENERIC_INERTIA
    if (Inertia > 0.0) {
        vec2 Dm;
        if (fxInertiaPre > 0.5) {
            Dm = texture(inertiaField, clamp(uv0, 0.0, 1.0)).rg;
        } else {
            vec2 acc = vec2(0.0);
            for (int k = 0; k < 9; ++k) {
                float an = 2.39996 * float(k);
                float rr = k == 0 ? 0.0 : 0.04 * sqrt(float(k) / 8.0);
                vec2 o = vec2(cos(an) * rr * resolution.y / resolution.x, sin(an) * rr);
                float wt = k == 0 ? 2.0 : 1.0;
                acc += wt * inertiaD(uv0 + o);
            }
            Dm = acc / 10.0;
        }
        float dl = length(Dm);
        if (dl > 0.02) Dm *= 0.02 / dl;
        Dm *= smoothstep(0.0015, 0.005, dl);
        fxUV = i_uv - Dm * Inertia * maxUV;
    }
#endif
    fxMainQor();
#if FX_MAKE_3D
    if (Studio_3D > 0.001)
        fragColor = safePM(make3DPM(fragColor, uv0, Studio_3D * 0.9, Studio_3D * 0.6, Studio_3D * 0.7));
#endif
#if FX_MOTION_REVEAL
    if (Motion_Mode > 0.5 && Motion > 0.001) {
        float mv = smoothstep(0.02, 0.5, texture(revealField, i_uv).r);
        fragColor = safePM(mix(srcPM(uv0), fragColor, mix(1.0, mv, clamp(Motion, 0.0, 1.0))));
    }
#endif
#if FX_BRAND
    fragColor = safePM(brandScreen(fragColor, uv0));
#endif
}
)";

const char* const kPreHeaderFS = R"(#define FX_PRE 1
vec2 fxUV;
vec2 fxUV0;
uniform sampler2D revealField;
)";

const char* const kPreMainFS = R"(
void main()
{
    fragColor = clamp(fxPre(i_uv / maxUV), vec4(-65000.0), vec4(65000.0));
}
)";

const char* const kStateHeaderFS = R"(#define FX_STATE 1
vec2 fxUV;
vec2 fxUV0;
uniform sampler2D revealField;
)";

const char* const kStateMainFS = R"(
void main()
{
    fragColor = clamp(fxState(i_uv / maxUV), vec4(0.0), vec4(65000.0));
}
)";

}  // namespace shaders
