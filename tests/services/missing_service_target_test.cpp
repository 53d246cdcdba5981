// A service whose target is missing this frame (its allocation failed, or it has not run)
// reads as transparent black in the passes that sample it, whatever texture the host left
// bound on that service's unit: a host's picture never reaches an effect's input.
#include "tests/services/service_effects.h"

#include <iterator>
#include <memory>

namespace servicetest {
namespace {

using testsupport::HostTarget;
using testsupport::HostTexture;

constexpr int kW = 24, kH = 8;  // columns: past frame 0, pre picture, memory

// Units the effect programs read the services on: pre, memory, past frames 0 … 3.
constexpr GLuint kServiceUnits[] = {4, 8, 9, 10, 11, 12};

// An opaque texture of its own colour on every service unit, as a host may leave them.
class HostTexturesOnServiceUnits {
public:
    HostTexturesOnServiceUnits() {
        for (size_t k = 0; k < std::size(kServiceUnits); ++k) {
            const float shade = 0.3f + 0.1f * float(k);
            textures_.emplace_back(new HostTexture(4, 4, Solid(4, 4, {shade, 1.f - shade, 0.5f, 1.f})));
        }
    }
    void Bind() const {
        for (size_t k = 0; k < std::size(kServiceUnits); ++k) {
            glActiveTexture(GL_TEXTURE0 + kServiceUnits[k]);
            glBindTexture(GL_TEXTURE_2D, textures_[k]->Record().Handle);
        }
        glActiveTexture(GL_TEXTURE0);
    }

private:
    std::vector<std::unique_ptr<HostTexture>> textures_;
};

struct MissingCase {
    const char* name;
    ServiceSettings settings;
    int viewportWidth;       // beyond the largest texture when 0 < it: every target fails
    // Pixels (x, row 4) that must show nothing of a service; the memory column counts its
    // frames in alpha, so there only the colour is empty.
    std::vector<std::pair<int, bool>> emptyColumns;  // x, alpha empty too
};

ServiceSettings AllServices(float scale, int preFixedHeight = -1) {
    ServiceSettings s;
    s.historyCount = 2;
    s.historyScale = scale;
    s.pre = true;
    s.preScale = scale;
    if (preFixedHeight >= 0) {
        s.preFixedWidth = 256;  // a fixed size with no height: the pre pass has no target
        s.preFixedHeight = preFixedHeight;
    }
    s.state = true;
    s.stateScale = scale;
    return s;
}

class MissingServiceTarget : public ServiceTest {};

TEST_F(MissingServiceTarget, ReadsAsTransparentBlackWhateverTheHostLeftBound) {
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    // Four times this width is beyond the largest texture, so no service gets a target.
    const int wideW = maxSide / 4 + 64;

    const MissingCase cases[] = {
        {"every target missing", AllServices(4.f), wideW, {{4, true}, {12, true}, {20, true}}},
        // The memory copies the pre picture it reads: the state pass must see it empty too.
        {"pre missing, memory present", AllServices(1.f, 0), 0, {{12, true}, {20, false}}},
    };
    const HostTexturesOnServiceUnits hostTextures;
    const HostTexture input{kW, kH, Solid(kW, kH, {0.8f, 0.4f, 0.2f, 1.f})};
    const HostTarget target{kW, kH, GL_RGBA32F};
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EffectRun run(kAllServicesEffect, c.settings, kW, kH);
        ASSERT_TRUE(run.Ready());
        for (int frame = 1; frame <= 2; ++frame) {
            hostTextures.Bind();
            ASSERT_EQ(run.Frame(input, target, frame / 30.0, c.viewportWidth, kH), FF_SUCCESS);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            const auto px = target.Read();
            for (const auto& [x, alphaToo] : c.emptyColumns) {
                Rgba seen = PixelAt(px, kW, x, 4);
                if (!alphaToo) seen[3] = 0.f;
                EXPECT_EQ(seen, (Rgba{0.f, 0.f, 0.f, 0.f}))
                    << "frame " << frame << ", column at x " << x << " reads (" << seen[0] << ", " << seen[1] << ", "
                    << seen[2] << ", " << seen[3] << ")";
            }
        }
        if (c.viewportWidth == 0) {
            EXPECT_TRUE(run.Effect().GetStatePass().HasTargets()) << "the memory did not run";
        }
        run.Release();
    }
}

}  // namespace
}  // namespace servicetest
