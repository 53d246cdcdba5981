/*
 * Copies the input picture into a ring of render targets at intervals, so that earlier pictures
 * can be read back newest first. Update runs each frame: it remakes the targets when size or count
 * changes, then either fills the whole ring or overwrites its oldest slot. writeIndex_ marks the
 * slot to overwrite next, and SlotOf counts back from it, for the textures and for Ages alike.
 */
#include "fields/echo_history.h"

#include "ffgl/scoped_bindings.h"
#include "ffgl/screen_quad.h"
#include "fields/echo_copy_fs.h"
#include "fields/pass_support.h"

#include <algorithm>

namespace fields {

bool EchoHistory::Compile() { return CompilePassProgram(program_, kEchoCopyFS, {"inputTexture", "maxUV"}); }

bool EchoHistory::Reallocate(int count, TargetSize size) {
    ReleaseTargets();
    count_ = count;
    bool ok = size.width > 0 && size.height > 0;
    for (int i = 0; ok && i < count; ++i)
        ok = targets_[i].Initialise(GLuint(size.width), GLuint(size.height), GL_RGBA8);
    // A ring that is only partly there is of no use; free what was made until a later
    // frame manages all of it.
    if (!ok) ReleaseTargets();
    // A failure leaves size_ at 0 × 0, so HasTargets answers false and the next Update with a
    // count above 0 tries again.
    size_ = ok ? size : TargetSize{};
    return ok;
}

void EchoHistory::Update(int count, TargetSize size, double now, double interval, GLuint inputTexture,
                         const float maxUV[2], const ffglex::FFGLScreenQuad& quad) {
    count = std::clamp(count, 0, kSlots);
    if (count == 0) return;
    bool reallocated = false;
    if (size != size_ || count != count_ || targets_[0].GetGLID() == 0) {
        Reallocate(count, size);
        reallocated = true;
    }

    bool restart = true;
    double gap = 1e9;
    if (lastCaptureTime_ >= 0.0) {
        gap = now - lastCaptureTime_;
        // New targets hold no picture yet, and a clock that ran backwards makes the stored times
        // useless, so either refills the ring.
        restart = gap < 0.0 || gap > kRestartGap || reallocated;
    }
    if (!HasTargets() || !IsCompiled() || !(restart || gap >= interval)) return;

    if (restart) {
        for (int i = 0; i < count_; ++i) {
            Capture(i, inputTexture, maxUV, quad);
            times_[i] = now;
        }
        writeIndex_ = 0;
    } else {
        Capture(writeIndex_, inputTexture, maxUV, quad);
        times_[writeIndex_] = now;
        writeIndex_ = (writeIndex_ + 1) % count_;
    }
    lastCaptureTime_ = now;
    ++captures_;
}

void EchoHistory::Capture(int slot, GLuint inputTexture, const float maxUV[2], const ffglex::FFGLScreenQuad& quad) {
    const ffglex::FFGLFBO& target = targets_[slot];
    ffglex::ScopedViewport savedViewport;
    ffglex::SetViewport(0, 0, GLsizei(target.GetWidth()), GLsizei(target.GetHeight()));
    ffglex::ScopedFBOBinding binding(target.GetGLID());
    ffglex::ScopedShaderBinding program(program_.GetGLID());
    program_.Set("inputTexture", 0);
    program_.Set("maxUV", maxUV[0], maxUV[1]);
    ScopedPassTextures textures{inputTexture};
    quad.Draw();
}

int EchoHistory::SlotOf(int i) const {
    if (count_ <= 0) return 0;
    const int back = std::min(std::max(i, 0), count_ - 1);
    // C++ keeps the sign in %, so a negative result is moved up by count_. With count_ 4 and
    // writeIndex_ 1, i = 0 gives slot 0, and i = 3 gives -3, moved to slot 1, the oldest.
    const int slot = (writeIndex_ - 1 - back) % count_;
    return slot < 0 ? slot + count_ : slot;
}

std::array<float, 4> EchoHistory::Ages(double now) const {
    std::array<float, 4> ages{};
    for (int i = 0; i < kSlots; ++i) {
        const double age = now - times_[SlotOf(i)];
        ages[size_t(i)] = age > 0.0 ? float(age) : 0.f;
    }
    return ages;
}

void EchoHistory::ReleaseTargets() {
    for (auto& target : targets_) target.Release();
    size_ = TargetSize{};
}

void EchoHistory::Release() {
    ReleaseTargets();
    program_.FreeGLResources();
    count_ = 0;
    writeIndex_ = 0;
    lastCaptureTime_ = -1.0;
}

}  // namespace fields
