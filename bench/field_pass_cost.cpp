// qori-field-passes: the time of each pass of the frame's "fields" stage on its own, at the
// field size (480 texels wide) of 1280 × 720, 1920 × 1080 and 3840 × 2160 host pictures.
//
//   qori-field-passes [--sizes 720,1080,2160] [--draws N]
//
// Each pass draws with the shader the plugin uses, reading textures that the plugin's
// field classes wrote from the benchmark clip, into a scratch target of its own format.
// Every figure is the median over N draws, each bracketed by glFinish: the CPU time of the
// whole process (llvmpipe renders on worker threads of this process, so on llvmpipe this is
// the pass's work, and it stays put when other programs load the machine), and the wall
// time in parentheses. Beside the time: texels written, texture reads per texel,
// and the host-picture reads per texel, which are the part that grows with the host size.
#include "bench/reference_passes.h"
#include "ffgl/fbo.h"
#include "ffgl/scoped_bindings.h"
#include "ffgl/screen_quad.h"
#include "ffgl/shader.h"
#include "fields/field_frame.h"
#include "fields/inertia_filter_fs.h"
#include "fields/mask_and_motion_fs.h"
#include "fields/mask_field.h"
#include "fields/mask_field_fs.h"
#include "fields/motion_field.h"
#include "fields/motion_field_fs.h"
#include "fields/pass_support.h"
#include "fields/physics_field.h"
#include "fields/physics_field_fs.h"
#include "framework/render_scale.h"
#include "platform/gl_api.h"
#include "platform/headless_egl.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The clock sums every thread of the process, so a difference of two readings can exceed the wall
// time: four threads busy for 10 ms give about 40 ms. Only differences are used.
double ProcessCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

// Takes its own copy, so sorting leaves the caller's samples in order. An even count averages the
// middle two: 1, 2, 3, 10 give 2.5, so one slow draw does not pull the figure up as a mean would.
double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// One pass: its program, what it reads per texel, and how to set it up for a draw.
struct Pass {
    const char* name;
    // An owned copy of the source: some texts are built inside Passes() and end with it, while the
    // pass is compiled later.
    std::string fragment;
    // Two draws into the framebuffer holding both scratch textures, one into the first texture's
    // own.
    int outputs;       // draw buffers written (1 or 2)
    // Also decides the draw size: main maps it to a scratch pair, and the RGBA32F pair is larger
    // than the field.
    GLenum format;     // of the scratch target(s)
    // Entered by hand and only printed. Nothing measures it, so it has to follow any change to the
    // shader's reads.
    int reads;         // texture reads per texel written
    int hostReads;     // of those, reads of the host picture
    // Binds the inputs and sets the uniforms (the program is bound).
    std::function<void(ffglex::FFGLShader&)> setUp;
};

// The host picture, the plugin's field classes run over a few clip frames, and the
// textures they leave: the inputs of the timed draws.
struct FieldInputs {
    GLuint input = 0, inputFbo = 0;
    int hostW = 0, hostH = 0, fieldW = 0, fieldH = 0;
    // Borrowed names: main fills this and `ring` from a Scratch, which deletes the textures.
    // Release() here leaves both alone.
    GLuint differences = 0;  // RGBA32F grid: what the differences pass wrote in this run
    GLuint ring = 0;         // RGBA16F grid: the ring's copy it wrote beside
    fields::MaskField mask;
    fields::MotionField motion;
    fields::PhysicsField physics;

    // Needs a current context. The field classes are compiled, then allocated, then run, and a
    // failure of either of the first two steps returns false before any clip frame is drawn.
    bool Make(bench::ReferencePasses& refs, const ffglex::FFGLScreenQuad& quad, int w, int h) {
        hostW = w;
        hostH = h;
        fieldW = framework::kFieldWidth;
        fieldH = framework::FieldHeight(w, h);
        glGenTextures(1, &input);
        glBindTexture(GL_TEXTURE_2D, input);
        // Storage only; the clip is drawn into it through inputFbo below.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The texture has a single level, and GL's default minifying filter expects mipmaps:
        // without this line the texture would be incomplete and sampling it would not give the
        // picture.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &inputFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, inputFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, input, 0);
        if (!mask.Compile() || !motion.Compile() || !physics.Compile(true)) return false;
        if (!mask.Allocate(fieldW, fieldH) || !motion.Allocate(fieldW, fieldH) ||
            !physics.Allocate(fieldW, fieldH, true))
            return false;
        fields::FieldFrame frame;
        frame.inputTexture = input;
        frame.width = fieldW;
        frame.height = fieldH;
        frame.quad = &quad;
        // Several frames, 1/30 s apart (the last at 5/30 = 0.167 s), so that the passes which read
        // their own previous result find a history there and not just a first frame.
        for (int f = 0; f < 6; ++f) {
            glBindFramebuffer(GL_FRAMEBUFFER, inputFbo);
            glViewport(0, 0, w, h);
            refs.Clip(f / 30.0);
            // The picture is about to be sampled, so it must no longer be attached to the bound
            // framebuffer.
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            // The mask runs before the physics, which takes this frame's mask texture as an input.
            mask.Run(frame, 0, 0.12f, 0.2f);
            motion.Run(frame, 0.6f, 0.92f, 1.f / 30.f);
            physics.Run(frame, mask.Texture(), 1.f / 30.f, 1.f, true, true);
            physics.CopyDisplacement(frame);
        }
        // Waits for the clip and field draws, so that none of their work is left to run into a
        // timed draw.
        glFinish();
        return true;
    }

    void Release() {
        mask.Release();
        motion.Release();
        physics.Release();
        if (inputFbo) glDeleteFramebuffers(1, &inputFbo);
        if (input) glDeleteTextures(1, &input);
        inputFbo = input = 0;
    }
};

// Leaves `unit` active, so a later plain glBindTexture would act on it; main goes back to unit 0
// after the passes. Callers set the sampler uniform to the same number.
void Bind(GLuint unit, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

// The set-up functions keep a reference to `in` and look up its textures when called, not here. So
// `in` must outlive the returned passes, and its differences and ring may still be 0 at this
// point.
std::vector<Pass> Passes(FieldInputs& in) {
    const float tx = 1.f / float(in.fieldW), ty = 1.f / float(in.fieldH);
    // Each of these helpers returns a set-up function with its variant fixed inside by value, so
    // one shader can appear in the table several times with different settings.
    auto maskSetUp = [&in, tx, ty](float mode) {
        return [&in, tx, ty, mode](ffglex::FFGLShader& p) {
            Bind(0, in.input);
            p.Set("inputTexture", 0);
            p.Set("maxUV", 1.f, 1.f);
            p.Set("fieldTexel", tx, ty);
            p.Set("maskMode", mode);
            p.Set("lumaKey", 0.12f);
        };
    };
    // Both directions read the raw mask, so the vertical pass is not fed the horizontal one's
    // result. Its reads per texel are the same either way, and the passes stay independent of each
    // other.
    auto blurSetUp = [&in, tx, ty](int index) {
        return [&in, tx, ty, index](ffglex::FFGLShader& p) {
            Bind(0, in.mask.RawTarget().GetTextureID());
            p.Set("src", 0);
            // One texel along x for index 0, along y for index 1; the other component stays zero.
            p.Set("dir", index == 0 ? tx : 0.f, index == 0 ? 0.f : ty);
            p.Set("passIndex", float(index));
        };
    };
    // prevTex is the texture the motion field left after the clip. The timed draws write to
    // scratch, so every repeat reads the same previous state.
    auto motionUniforms = [&in, tx, ty](ffglex::FFGLShader& p) {
        Bind(0, in.input);
        Bind(1, in.motion.Texture());
        p.Set("inputTexture", 0);
        p.Set("prevTex", 1);
        p.Set("maxUV", 1.f, 1.f);
        p.Set("fieldTexel", tx, ty);
        p.Set("sens", 0.6f);
        p.Set("decay", 0.9f);
        p.Set("warm", 1.f);
    };
    // `differences` is set only for the pass that reads the differences grid; it adds the mapping
    // into that grid and its two textures.
    auto physicsSetUp = [&in, tx, ty](float stage, bool differences) {
        return [&in, tx, ty, stage, differences](ffglex::FFGLShader& p) {
            Bind(0, in.mask.Texture());
            Bind(1, in.physics.Texture());
            Bind(2, in.physics.SpringTexture());
            p.Set("fieldTex", 0);
            p.Set("physTex", 1);
            p.Set("physVTex", 2);
            p.Set("fieldTexel", tx, ty);
            p.Set("dt", 1.f / 30.f);
            p.Set("warm", 1.f);
            p.Set("inertia", 1.f);
            p.Set("stage", stage);
            // The grid is the field with m extra texels on each side, hence the 2m in both sizes.
            const float m = float(fields::kPhysicsDifferencesMargin);
            const float gw = float(in.fieldW) + 2.f * m, gh = float(in.fieldH) + 2.f * m;
            // Scale and offset from grid to field coordinates. If m were 2 on a 480-wide field,
            // the grid would be 484 wide: its left edge 0 maps to -2/480 and its right edge 1 to
            // 482/480, so the margin falls outside 0 … 1.
            p.Set("fieldFromGrid", gw / float(in.fieldW), gh / float(in.fieldH), -m / float(in.fieldW),
                  -m / float(in.fieldH));
            if (differences) {
                // The inverse mapping, field to grid: in the same example 0 becomes 2/484 and 1
                // becomes 482/484, which keeps the field clear of the margin.
                p.Set("diffFromField", float(in.fieldW) / gw, float(in.fieldH) / gh, m / gw, m / gh);
                Bind(3, in.differences);
                Bind(4, in.ring);
                p.Set("ringTex", 4);
                p.Set("diffTex", 3);
            }
        };
    };
    // Shared by the plain one-draw physics and the one reading differences, so that those two rows
    // compare the same base text.
    const std::string both = fields::PhysicsBothOutputsFS();
    std::vector<Pass> passes;
    passes.push_back({"mask raw (alpha)", fields::kMaskFS, 1, GL_RGBA16F, 4, 4, maskSetUp(0.f)});
    passes.push_back({"mask raw (whole frame)", fields::kMaskFS, 1, GL_RGBA16F, 4, 4, maskSetUp(2.f)});
    passes.push_back({"mask blur, horizontal", fields::kBlurFS, 1, GL_RGBA16F, 25, 0, blurSetUp(0)});
    passes.push_back({"mask blur, vertical", fields::kBlurFS, 1, GL_RGBA16F, 25, 0, blurSetUp(1)});
    passes.push_back({"whole-frame mask blur (either direction)", fields::kWholeFrameBlurFS, 1, GL_RGBA16F, 1, 0,
                      blurSetUp(0)});
    passes.push_back({"mask smoothing", fields::kMaskSmoothFS, 1, GL_RGBA16F, 2, 0,
                      [&in](ffglex::FFGLShader& p) {
                          Bind(0, in.mask.RawTarget().GetTextureID());
                          Bind(1, in.mask.Texture());
                          p.Set("curTex", 0);
                          p.Set("prevTex", 1);
                          p.Set("amin", 0.2f);
                          p.Set("warm", 1.f);
                      }});
    passes.push_back({"motion", fields::kMotionFS, 1, GL_RGBA16F, 9, 4, motionUniforms});
    // To be read against the separate raw mask and motion rows: those make 4 + 9 = 13 reads, 8 of
    // the host picture, where this draw makes 9 and 4.
    passes.push_back({"mask and motion, one draw", fields::kMaskAndMotionFS, 2, GL_RGBA16F, 9, 4,
                      [motionUniforms](ffglex::FFGLShader& p) {
                          motionUniforms(p);
                          p.Set("maskMode", 0.f);
                          p.Set("lumaKey", 0.12f);
                      }});
    passes.push_back({"physics stage 0 (spring)", fields::PhysicsFS(), 1, GL_RGBA16F, 3 + 25 * 6 + 16, 0,
                      physicsSetUp(0.f, false)});
    passes.push_back({"physics stage 1 (field)", fields::PhysicsFS(), 1, GL_RGBA16F, 3 + 25 * 6 + 16, 0,
                      physicsSetUp(1.f, false)});
    // The same 169 reads as one stage, but both outputs come from them; the two stages drawn
    // separately read 338.
    passes.push_back({"physics, one draw", both, 2, GL_RGBA16F, 3 + 25 * 6 + 16, 0, physicsSetUp(0.f, false)});
    // Must stay ahead of the next entry: its draws fill the two grid textures that the next pass
    // reads.
    passes.push_back({"physics differences (2 outputs)", fields::PhysicsDifferencesFS(), 2, GL_RGBA32F, 8, 0,
                      physicsSetUp(0.f, false)});
    // 36 reads in place of 169. It reads the RGBA32F scratch pair and writes the RGBA16F one, so
    // no texture is read and written in the same draw.
    passes.push_back({"physics, one draw from differences", fields::PhysicsFromDifferencesFS(both), 2, GL_RGBA16F,
                      3 + 25 + 8, 0, physicsSetUp(0.f, true)});
    passes.push_back({"displacement copy", fields::kDisplacementCopyFS, 1, GL_RG16F, 1, 0,
                      [&in](ffglex::FFGLShader& p) {
                          Bind(0, in.physics.Texture());
                          p.Set("physTex", 0);
                      }});
    passes.push_back({"inertia filter", fields::kInertiaFS, 1, GL_RGBA16F, 9, 0,
                      [&in](ffglex::FFGLShader& p) {
                          Bind(0, in.physics.Texture());
                          p.Set("physTex", 0);
                          // Height over width of the host picture, not of the field: 720 / 1280 =
                          // 0.5625.
                          p.Set("aspYX", float(in.hostH) / float(in.hostW));
                      }});
    return passes;
}

// Scratch targets of one format with one or two attachments.
struct Scratch {
    // Each has its own framebuffer for single-output passes; `both` is a third one that attaches
    // the same two textures.
    ffglex::FFGLFBO a, b;
    GLuint both = 0;
    bool Make(int w, int h, GLenum format, GLenum formatB) {
        if (!a.Initialise(GLuint(w), GLuint(h), format) || !b.Initialise(GLuint(w), GLuint(h), formatB)) return false;
        glGenFramebuffers(1, &both);
        glBindFramebuffer(GL_FRAMEBUFFER, both);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, a.GetTextureID(), 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, b.GetTextureID(), 0);
        const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        // A new framebuffer writes only its first colour attachment, so without this the second
        // output would be dropped. The setting stays with the framebuffer and is not needed again
        // per draw.
        glDrawBuffers(2, buffers);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return true;
    }
    void Release() {
        a.Release();
        b.Release();
        if (both) glDeleteFramebuffers(1, &both);
        both = 0;
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> heights = {720, 1080, 2160};
    int draws = 15;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--sizes") && i + 1 < argc) {
            heights.clear();
            for (const char* s = argv[++i]; *s;) {
                // atoi stops at the comma and the loop below moves past it: "720,1080" gives 720,
                // then 1080.
                heights.push_back(std::atoi(s));
                while (*s && *s != ',') ++s;
                if (*s == ',') ++s;
            }
        } else if (!std::strcmp(argv[i], "--draws") && i + 1 < argc) {
            // Fewer than three draws are raised to three, so the median always has a middle value
            // between two others.
            draws = std::max(3, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: qori-field-passes [--sizes 720,1080,2160] [--draws N]\n");
            return 2;
        }
    }
    std::string error;
    auto context = platform::EglContext::Create(&error);
    if (!context || !context->MakeCurrent() || !platform::LoadGLFunctions()) {
        std::fprintf(stderr, "qori-field-passes: no OpenGL 4.1 core context: %s\n", error.c_str());
        return 1;
    }
    bench::ReferencePasses refs;
    ffglex::FFGLScreenQuad quad;
    if (!refs.Initialise() || !quad.Initialise()) {
        std::fprintf(stderr, "qori-field-passes: the reference programs do not compile\n");
        return 1;
    }
    std::printf("| pass | reads per texel (host picture) |");
    for (int h : heights) std::printf(" %dp CPU ms (wall) |", h);
    std::printf("\n| --- | --- |");
    for (size_t i = 0; i < heights.size(); ++i) std::printf(" --- |");
    std::printf("\n");

    // Filled size by size but printed pass by pass, so the rows can only be written once all sizes
    // are done.
    std::vector<std::vector<double>> table, wall;  // [pass][size]: CPU ms, wall ms
    std::vector<std::string> names, reads;
    int fieldTexels = 0;
    for (size_t si = 0; si < heights.size(); ++si) {
        // 16:9 width, rounded up by the + 8: 720 gives 11528 / 9 = 1280, and 481 gives 7704 / 9 =
        // 856 where the exact value is 855.1.
        const int h = heights[si], w = (h * 16 + 8) / 9;
        FieldInputs in;
        if (!in.Make(refs, quad, w, h)) {
            std::fprintf(stderr, "qori-field-passes: the field classes could not run at %dx%d\n", w, h);
            return 1;
        }
        fieldTexels = in.fieldW * in.fieldH;
        std::vector<Pass> passes = Passes(in);
        Scratch scratch[3];  // RGBA16F, RGBA32F, RG16F
        const GLenum formats[3] = {GL_RGBA16F, GL_RGBA32F, GL_RG16F};
        // The RGBA32F targets are the differences grid, wider than the field.
        const int grid = 2 * fields::kPhysicsDifferencesMargin;
        for (int k = 0; k < 3; ++k)
            // The differences grid's second output is the ring's RGBA16F copy.
            if (!scratch[k].Make(in.fieldW + (k == 1 ? grid : 0), in.fieldH + (k == 1 ? grid : 0), formats[k],
                                 k == 1 ? GL_RGBA16F : formats[k]))
                return 1;
        // Set after Passes() but before the first set-up call, which is when the names are looked
        // up.
        in.differences = scratch[1].a.GetTextureID();
        in.ring = scratch[1].b.GetTextureID();
        // The pass list has the same length at every size, so resizing keeps the figures of
        // earlier sizes.
        table.resize(passes.size());
        wall.resize(passes.size());
        names.resize(passes.size());
        reads.resize(passes.size());
        for (size_t pi = 0; pi < passes.size(); ++pi) {
            Pass& pass = passes[pi];
            ffglex::FFGLShader program;
            names[pi] = pass.name;
            reads[pi] = std::to_string(pass.reads) + " (" + std::to_string(pass.hostReads) + ")";
            if (!fields::CompilePassProgram(program, pass.fragment.c_str(), {})) {
                std::fprintf(stderr, "qori-field-passes: \"%s\" does not compile\n", pass.name);
                // Holds the column's place: the row prints -1.00 here, and the other sizes stay
                // under their own headings.
                table[pi].push_back(-1.0);
                wall[pi].push_back(-1.0);
                continue;
            }
            const int k = pass.format == GL_RGBA32F ? 1 : pass.format == GL_RG16F ? 2 : 0;
            glBindFramebuffer(GL_FRAMEBUFFER, pass.outputs == 2 ? scratch[k].both : scratch[k].a.GetGLID());
            // The target's own size, which is the field for two of the pairs and the wider grid
            // for RGBA32F.
            glViewport(0, 0, int(scratch[k].a.GetWidth()), int(scratch[k].a.GetHeight()));
            glUseProgram(program.GetGLID());
            // Comes after glUseProgram, since uniforms go to the program in use.
            pass.setUp(program);
            std::vector<double> times, cpu;
            // Two extra draws warm up the driver and are thrown away: 15 asked for means 17 drawn
            // and 15 kept.
            for (int d = 0; d < draws + 2; ++d) {
                glFinish();
                const auto t0 = Clock::now();
                const double c0 = ProcessCpuMs();
                quad.Draw();
                // The draw call may only queue work; the clocks are read once it has really
                // finished.
                glFinish();
                if (d < 2) continue;
                // CPU is started last and read first, so the wall interval encloses it.
                cpu.push_back(ProcessCpuMs() - c0);
                times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
            table[pi].push_back(Median(cpu));
            wall[pi].push_back(Median(times));
            // A program still in use would only be marked for deletion, not freed.
            glUseProgram(0);
            program.FreeGLResources();
        }
        // Covers units 0 to 4, the highest any set-up binds, before the textures are deleted.
        for (GLuint unit = 0; unit < 5; ++unit) Bind(unit, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        for (Scratch& s : scratch) s.Release();
        in.Release();
    }
    for (size_t pi = 0; pi < table.size(); ++pi) {
        std::printf("| %s | %s |", names[pi].c_str(), reads[pi].c_str());
        for (size_t k = 0; k < table[pi].size(); ++k) std::printf(" %.2f (%.2f) |", table[pi][k], wall[pi][k]);
        std::printf("\n");
    }
    std::printf("\nfield texels written per pass and output: %d (480 wide)\n", fieldTexels);
    // The context is still current here; it goes away only when main returns, after these GL
    // objects.
    refs.Release();
    quad.Release();
    return 0;
}
