// Past frames: up to four earlier input pictures (RGBA8, visible picture only), captured
// at a fixed interval into a ring of echo targets and read newest first.
//
// Frame pipeline use (stage "hist", when the effect keeps past frames):
//   Compile() once (echoCopyProgram); each frame Update(count, size, now, interval, ...)
//   with the echo size from CappedServiceSize; in the main pass, when HasTargets(), bind
//   SlotTexture(i) for i = 0..3 as echoTex<i> and send Ages(now) and count. Release() at
//   GL teardown.
#pragma once

#include "ffgl/fbo.h"
#include "ffgl/shader.h"
#include "fields/service_target_sizes.h"

#include <array>

namespace ffglex {
class FFGLScreenQuad;
}

namespace fields {

class EchoHistory {
public:
    static constexpr int kSlots = 4;
    // Captures more than this far apart restart the ring as if it were new.
    static constexpr double kRestartGap = 1.5;

    bool Compile();
    bool IsCompiled() const { return program_.IsReady(); }

    // One frame of capture. Makes sure the first `count` echo targets exist at `size`
    // (a changed size reallocates them all and counts as a restart), then captures the
    // input picture when the ring restarts (every slot, age 0) or when at least
    // `interval` seconds have passed since the last capture (the oldest slot). At most one
    // capture per frame.
    void Update(int count, TargetSize size, double now, double interval, GLuint inputTexture, const float maxUV[2],
                const ffglex::FFGLScreenQuad& quad);

    // True when every echo target of the ring exists; only then is there anything to read.
    bool HasTargets() const { return size_.width > 0; }
    TargetSize Size() const { return size_; }
    int Count() const { return count_; }

    // Slot read as past frame i (0 newest); indices at or beyond the count repeat the
    // oldest.
    int SlotOf(int i) const;
    GLuint SlotTexture(int i) const { return targets_[size_t(SlotOf(i))].GetTextureID(); }
    // Age in seconds of past frame i at `now`, 0 when not positive.
    std::array<float, 4> Ages(double now) const;

    int WriteIndex() const { return writeIndex_; }
    double LastCaptureTime() const { return lastCaptureTime_; }
    // Captures made since construction; lets tests count them.
    long long CaptureCount() const { return captures_; }

    void ReleaseTargets();
    // Releases the targets and the program and forgets every capture.
    void Release();

private:
    bool Reallocate(int count, TargetSize size);
    void Capture(int slot, GLuint inputTexture, const float maxUV[2], const ffglex::FFGLScreenQuad& quad);

    ffglex::FFGLShader program_;
    ffglex::FFGLFBO targets_[kSlots];
    double times_[kSlots] = {0, 0, 0, 0};
    TargetSize size_;
    int count_ = 0;
    int writeIndex_ = 0;
    double lastCaptureTime_ = -1.0;
    long long captures_ = 0;
};

}  // namespace fields
