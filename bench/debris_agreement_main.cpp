// qori-debris-agreement: how far the layered debris render strays from the faithful one on
// the built-in demo clip at host sizes.
//
//   qori-debris-agreement [--size WxH] [--material N] [--format rgba8|rgba16f]
//                         [--start SECONDS] [--frames N] [--skip N]
//                         [--png FRAME PATH [X Y W H ZOOM]]
//
// Two in-process instances of the plugin draw the demo clip (ffgl-render's own) with Scope
// "Person" and Debris 1 at 30 frames per second, one held to the faithful debris render,
// the other taking the layered one; everything else runs the same paths in both. The host
// framebuffers are read back after every frame and compared channel by channel in 255ths
// (premultiplied, as the plugin writes them). The first --skip frames are drawn but not
// compared (the pieces are still being shed). --png writes the faithful frame FRAME (of the
// frames drawn) as a PNG, optionally cut to a box (bottom-left origin, output pixels) and
// enlarged ZOOM times without smoothing, so that single pixels show.
#include "bench/bench_host.h"
#include "framework/fx_base.h"
#include "platform/gl_api.h"
#include "platform/headless_egl.h"
#include "tools/ffgl-render/demo_clip.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Options {
    int width = 1280;
    int height = 720;
    float material = 7.f;  // the Material parameter's option: 2 Fragment … 11 Digital
    bool halfFloat = false;
    double start = 0.0;
    int frames = 28;
    int skip = 0;
    int pngFrame = -1;
    std::string pngPath;
    int box[4] = {0, 0, 0, 0};
    int zoom = 1;
};

// The host's output: a texture of the chosen format and its framebuffer.
struct Output {
    GLuint texture = 0;
    GLuint fbo = 0;
    Output(int width, int height, bool halfFloat) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, halfFloat ? GL_RGBA16F : GL_RGBA8, width, height, 0, GL_RGBA,
                     halfFloat ? GL_FLOAT : GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    ~Output() {
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &texture);
    }
    // The picture in 0 … 1 per channel, bottom row first.
    std::vector<float> Read(int width, int height) const {
        std::vector<float> out(size_t(width) * size_t(height) * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, out.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return out;
    }
};

FXBase* FrameworkOf(const bench::Instance& instance) {
    return dynamic_cast<FXBase*>(static_cast<CFFGLPlugin*>(instance.Id()));
}

// The demo frame at `seconds` into the input texture (premultiplied, bottom row first).
void UploadDemoFrame(GLuint texture, int width, int height, double seconds) {
    const ffglrender::Image frame = ffglrender::DrawDemoFrame(width, height, seconds);
    std::vector<unsigned char> rows(frame.rgba.size());
    const size_t stride = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&rows[size_t(height - 1 - y) * stride], &frame.rgba[size_t(y) * stride], stride);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

bool WritePng(const std::string& path, const std::vector<float>& picture, int width, int height, const int box[4],
              int zoom) {
    const int x0 = box[2] > 0 ? box[0] : 0, y0 = box[2] > 0 ? box[1] : 0;
    const int w = box[2] > 0 ? box[2] : width, h = box[3] > 0 ? box[3] : height;
    const int W = w * zoom, H = h * zoom;
    std::vector<png_byte> rgba(size_t(W) * size_t(H) * 4);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            // Files are top row first; the picture is bottom row first.
            const int x = std::clamp(x0 + X / zoom, 0, width - 1);
            const int y = std::clamp(y0 + (H - 1 - Y) / zoom, 0, height - 1);
            const float* p = &picture[(size_t(y) * size_t(width) + size_t(x)) * 4];
            // Premultiplied over black, opaque: the specks show whatever their alpha.
            for (int c = 0; c < 3; ++c)
                rgba[(size_t(Y) * W + X) * 4 + c] = png_byte(std::lround(std::clamp(p[c], 0.f, 1.f) * 255.f));
            rgba[(size_t(Y) * W + X) * 4 + 3] = 255;
        }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(W), png_uint_32(H), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int Y = 0; Y < H; ++Y) png_write_row(png, &rgba[size_t(Y) * W * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--size" && more) {
            if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2) return false;
        } else if (a == "--material" && more) {
            o.material = float(std::atof(argv[++i]));
        } else if (a == "--format" && more) {
            const std::string f = argv[++i];
            if (f != "rgba8" && f != "rgba16f") return false;
            o.halfFloat = f == "rgba16f";
        } else if (a == "--start" && more) {
            o.start = std::atof(argv[++i]);
        } else if (a == "--frames" && more) {
            o.frames = std::atoi(argv[++i]);
        } else if (a == "--skip" && more) {
            o.skip = std::atoi(argv[++i]);
        } else if (a == "--png" && i + 2 < argc) {
            o.pngFrame = std::atoi(argv[++i]);
            o.pngPath = argv[++i];
            if (i + 5 < argc && argv[i + 1][0] != '-') {
                for (int k = 0; k < 4; ++k) o.box[k] = std::atoi(argv[++i]);
                o.zoom = std::max(1, std::atoi(argv[++i]));
            }
        } else {
            return false;
        }
    }
    return o.width > 0 && o.height > 0 && o.frames > 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Both instances must draw the same frames: the shaders' clock follows the host's time.
    ::setenv("FX_DEMO_CLOCK", "1", 1);
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: qori-debris-agreement [--size WxH] [--material N] [--format rgba8|rgba16f] "
                     "[--start SECONDS] [--frames N] [--skip N] [--png FRAME PATH [X Y W H ZOOM]]\n");
        return 2;
    }
    std::string error;
    auto context = platform::EglContext::Create(&error);
    if (!context || !context->MakeCurrent() || !platform::LoadGLFunctions()) {
        std::fprintf(stderr, "qori-debris-agreement: no OpenGL 4.1 core context: %s\n", error.c_str());
        return 1;
    }
    int worstFrame = -1;
    double worst = 0.0;
    int framesOff = 0, compared = 0;
    {
        bench::Surfaces surfaces(o.width, o.height);
        Output outputs[2] = {Output(o.width, o.height, o.halfFloat), Output(o.width, o.height, o.halfFloat)};
        bench::Instance faithful(o.width, o.height), layered(o.width, o.height);
        if (!faithful.Ok() || !layered.Ok() || !FrameworkOf(faithful) || !FrameworkOf(layered)) {
            std::fprintf(stderr, "qori-debris-agreement: no plugin instance\n");
            return 1;
        }
        FrameworkOf(faithful)->DebrisForTesting().UseFaithfulRenderForTesting(true);
        const std::vector<bench::Setting> settings = {{"Scope", 1.f}, {"Debris", 1.f}, {"Material", o.material}};
        if (!faithful.Set(settings) || !layered.Set(settings)) {
            std::fprintf(stderr, "qori-debris-agreement: a parameter was refused\n");
            return 1;
        }
        std::printf("%dx%d material %g %s, from %.3f s\n", o.width, o.height, double(o.material),
                    o.halfFloat ? "RGBA16F" : "RGBA8", o.start);
        for (int f = 0; f < o.frames; ++f) {
            const double seconds = o.start + f / 30.0;
            UploadDemoFrame(surfaces.InputTexture(), o.width, o.height, seconds);
            std::vector<float> pictures[2];
            bench::Instance* instances[2] = {&faithful, &layered};
            for (int k = 0; k < 2; ++k) {
                glBindFramebuffer(GL_FRAMEBUFFER, outputs[k].fbo);
                glViewport(0, 0, o.width, o.height);
                glClearColor(0.f, 0.f, 0.f, 0.f);
                glClear(GL_COLOR_BUFFER_BIT);
                instances[k]->SetTime(seconds);
                if (!instances[k]->ProcessAsBound(surfaces.InputRecord(), outputs[k].fbo)) {
                    std::fprintf(stderr, "qori-debris-agreement: frame %d failed\n", f);
                    return 1;
                }
                pictures[k] = outputs[k].Read(o.width, o.height);
            }
            const bool layeredDrew = FrameworkOf(layered)->GetDebris().LayeredRenderUsedLast();
            if (f == o.pngFrame && !WritePng(o.pngPath, pictures[0], o.width, o.height, o.box, o.zoom))
                std::fprintf(stderr, "qori-debris-agreement: cannot write %s\n", o.pngPath.c_str());
            double d = 0.0;
            long off = 0;
            for (size_t i = 0; i < pictures[0].size(); ++i) {
                double e = std::fabs(double(pictures[0][i]) - double(pictures[1][i])) * 255.0;
                if (!o.halfFloat) e = std::round(e);  // whole steps of a byte
                d = std::max(d, e);
                off += e > 1.0 + 1e-6 ? 1 : 0;
            }
            std::printf("frame %3d  %.3f s  worst %7.3f/255  %8ld channels over 1/255%s%s\n", f, seconds, d, off,
                        layeredDrew ? "" : "  (layered pass did not draw)", f < o.skip ? "  (not compared)" : "");
            std::fflush(stdout);
            if (f < o.skip) continue;
            ++compared;
            framesOff += d > 1.0 + 1e-6 ? 1 : 0;
            if (d > worst) worst = d, worstFrame = f;
        }
    }
    std::printf("worst %.3f/255 at frame %d; %d of %d frames off by more than 1/255\n", worst, worstFrame, framesOff,
                compared);
    context.reset();
    platform::EglContext::ShutDown();
    return 0;
}
