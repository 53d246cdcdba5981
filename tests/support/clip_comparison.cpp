/*
 * Drives plugin instances through a synthetic clip and measures how far their output agrees. For
 * each frame a computed figure is uploaded as the input texture, the host time is set, the
 * instance draws into a cleared target, and the target's bytes are read back. Two of the drivers
 * run a pair of instances side by side and also read the instances' internal textures, which hold
 * that frame's result only once Process has returned. The third renders a single instance and
 * keeps its frames, so that separate renders can be compared afterwards.
 */
#include "tests/support/clip_comparison.h"

#include "tests/support/pixel_digests.h"

#include "framework/fx_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace testsupport {
namespace {

// Two instances draw the same clip at the same host times, so the shaders' clock must
// follow the host time rather than the wall clock. The switch is read once per process,
// at the first frame: set it before any test runs.
const bool kDemoClockSet = [] {
    ::setenv("FX_DEMO_CLOCK", "1", 1);
    return true;
}();


// The texels of a float texture, bit for bit.
std::vector<float> ReadFloats(GLuint texture) {
    GLint previous = 0, w = 0, h = 0;
    // The caller's 2D binding is saved here and put back at the end, so reading a field between
    // frames doesn't change what the next draw finds bound.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    // Four floats per texel, whatever the texture's own format. A texture with no storage reports
    // size 0 and gives an empty vector, for which the read is skipped.
    std::vector<float> texels(size_t(w) * size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!texels.empty()) glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    RecordPixels(texels.data(), texels.size() * sizeof(float));
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return texels;
}

// Cubic ease from 0 at edge0 to 1 at edge1, flat outside them; the edges must differ, since their
// distance is the divisor. With edges -0.15 and 0.15, x = 0 gives t = 0.5 and the result 0.5,
// while x = 0.075 gives t = 0.75 and about 0.84.
float Smooth(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

}  // namespace

// The picture depends on the size and frame number alone, so repeated calls give the same input to
// different instances and renders. The body, head and arm are distance-like values that are 0 on
// the outline and negative inside, merged by taking the smallest.
std::vector<float> MovingFigure(int width, int height, int frame) {
    std::vector<float> p(size_t(width) * height * 4, 0.f);
    const float t = float(frame) / 30.f;
    // Both axes are measured in frame heights, so the figure keeps its proportions at any frame
    // shape; x runs from 0 to the aspect ratio.
    const float aspect = float(width) / float(height);
    // The centre swings between 0.2 and 0.8 of the width, with a full swing taking about 47
    // frames.
    const float cx = aspect * (0.5f + 0.3f * std::sin(t * 4.f));
    const float cy = 0.45f + 0.05f * std::sin(t * 7.f);
    const float armAngle = -0.6f + 1.2f * std::sin(t * 6.f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float px = (x + 0.5f) / float(height), py = (y + 0.5f) / float(height);
            const float body = std::hypot((px - cx) / 0.13f, (py - cy) / 0.3f) - 1.f;
            const float head = std::hypot((px - cx) / 0.08f, (py - cy - 0.38f) / 0.09f) - 1.f;
            // The arm starts at a shoulder 0.1 right of and 0.15 above the body's centre. The
            // pixel is projected onto the arm's direction and clamped to its length of 0.28, so
            // the distance to that nearest point gives a rod of radius 0.04 with round ends.
            const float ax = px - cx - 0.1f, ay = py - cy - 0.15f;
            const float along = std::clamp(ax * std::cos(armAngle) + ay * std::sin(armAngle), 0.f, 0.28f);
            const float arm = std::hypot(ax - std::cos(armAngle) * along, ay - std::sin(armAngle) * along) / 0.04f - 1.f;
            const float d = std::min(body, std::min(head, arm));
            // Coverage is 1 up to d = -0.15, 0.5 on the outline and 0 from d = 0.15 on, which
            // gives the figure a soft edge with partial alpha.
            const float a = 1.f - Smooth(-0.15f, 0.15f, d);
            const float stripes = 0.5f + 0.5f * std::sin(py * 40.f + px * 11.f);
            float* o = &p[(size_t(y) * width + x) * 4];
            // The colour is multiplied by the coverage to keep it premultiplied. Across a stripe
            // red goes from 0.85 down to 0.49 while blue rises from 0.35 to 0.56, so the inside
            // has texture that moves in detail and not just a moving outline.
            o[0] = (0.85f - 0.6f * stripes * 0.6f) * a;
            o[1] = (0.55f - 0.2f * stripes * 0.6f) * a;
            o[2] = (0.35f + 0.35f * stripes * 0.6f) * a;
            o[3] = a;
        }
    return p;
}

ClipComparison CompareFaithfulAndFast(const PluginLibrary& plugin, int width, int height, int frames,
                                      const std::vector<Setting>& settings, const std::vector<ClipEvent>& events,
                                      const std::function<void(int, FFInstanceID, FFInstanceID)>& beforeFrame) {
    ClipComparison result;
    EXPECT_TRUE(kDemoClockSet && ffglqs::FrameClock::DemoClockEnabled())
        << "the shaders' clock follows the wall clock: two instances cannot draw the same frames";
    FFInstanceID faithful = plugin.Instantiate(FFUInt32(width), FFUInt32(height));
    FFInstanceID fast = plugin.Instantiate(FFUInt32(width), FFUInt32(height));
    EXPECT_NE(faithful, nullptr);
    EXPECT_NE(fast, nullptr);
    if (!faithful || !fast || !FrameworkOf(faithful) || !FrameworkOf(fast)) {
        result.processFailed = true;
        return result;
    }
    FrameworkOf(faithful)->UseFaithfulPathsForTesting(true);
    // The physics shortcut changes float rounding: it has its own comparison.
    FrameworkOf(fast)->UseFaithfulPhysicsForTesting(true);
    // Both instances get the same values in the same order, so a difference in the output can't
    // come from the parameters.
    for (FFInstanceID inst : {faithful, fast})
        for (const Setting& s : settings) plugin.SetParamByName(inst, s.first, s.second);

    HostTarget targetA(width, height), targetB(width, height);
    for (int frame = 0; frame < frames; ++frame) {
        for (const ClipEvent& e : events)
            if (e.frame == frame)
                for (FFInstanceID inst : {faithful, fast})
                    for (const Setting& s : e.settings) plugin.SetParamByName(inst, s.first, s.second);
        // The callback runs after this frame's events and before either instance draws, so it can
        // override an event's settings for the same frame.
        if (beforeFrame) beforeFrame(frame, faithful, fast);
        HostTexture input(width, height, MovingFigure(width, height, frame));
        std::vector<unsigned char> out[2];
        const FFInstanceID order[2] = {faithful, fast};
        const HostTarget* targets[2] = {&targetA, &targetB};
        for (int k = 0; k < 2; ++k) {
            targets[k]->Bind();
            // Clearing to transparent keeps the previous frame's pixels from showing through where
            // an instance draws nothing or blends.
            targets[k]->Clear(0, 0, 0, 0);
            plugin.SetTime(order[k], frame / 30.0);
            // A failed frame sets the flag but doesn't stop the loop: its bytes are still compared
            // and the frame is still counted, so the other figures need reading together with
            // processFailed.
            if (plugin.Process(order[k], &input.Record(), targets[k]->Fbo()) != FF_SUCCESS) result.processFailed = true;
            out[k] = targets[k]->ReadBytes();
        }
        // The analysis fields the shortcuts touch must agree too, not only the picture.
        const fields::PhysicsField& physA = FrameworkOf(faithful)->GetPhysicsField();
        const fields::PhysicsField& physB = FrameworkOf(fast)->GetPhysicsField();
        // Vectors of different length are unequal too, so a mismatch in texture size counts as a
        // difference. The spring textures are read only when the first pair agrees, and a frame
        // adds at most one to the count.
        if (ReadFloats(physA.Texture()) != ReadFloats(physB.Texture()) ||
            ReadFloats(physA.SpringTexture()) != ReadFloats(physB.SpringTexture()))
            ++result.fieldFramesDifferent;
        const FXBase* frameworks[2] = {FrameworkOf(faithful), FrameworkOf(fast)};
        if (ReadFloats(frameworks[0]->GetMaskField().Texture()) != ReadFloats(frameworks[1]->GetMaskField().Texture()))
            ++result.maskFramesDifferent;
        // The motion textures are read only if the faithful instance has motion targets; otherwise
        // the frame adds nothing to the motion count.
        if (frameworks[0]->GetMotionField().HasTargets() &&
            ReadFloats(frameworks[0]->GetMotionField().Texture()) != ReadFloats(frameworks[1]->GetMotionField().Texture()))
            ++result.motionFramesDifferent;
        // These tallies tell a caller whether the shortcuts were really taken; identical pictures
        // prove little about a path that never ran.
        result.fastWholeFrameBlurFrames += frameworks[1]->GetMaskField().WholeFrameBlurLastRun() ? 1 : 0;
        result.fastMaskAndMotionFrames += frameworks[1]->DrewMaskAndMotionInOneDraw() ? 1 : 0;
        result.faithfulVariantFrames += FrameworkOf(faithful)->DrewWithVariant() ? 1 : 0;
        result.fastVariantFrames += FrameworkOf(fast)->DrewWithVariant() ? 1 : 0;
        ++result.frames;
        // Counts bytes, not pixels: a pixel whose red is 200 against 203 and whose green is 90
        // against 91 adds two to the count and raises the largest difference to at least 3.
        for (size_t i = 0; i < out[0].size(); ++i) {
            const int d = std::abs(int(out[0][i]) - int(out[1][i]));
            if (d == 0) continue;
            if (result.firstDifferentFrame < 0) result.firstDifferentFrame = frame;
            result.largestByteDifference = std::max(result.largestByteDifference, d);
            ++result.differingBytes;
        }
    }
    plugin.Deinstantiate(faithful);
    plugin.Deinstantiate(fast);
    return result;
}

std::vector<std::vector<unsigned char>> RenderClip(const PluginLibrary& plugin, int width, int height, int frames,
                                                  const std::vector<Setting>& settings,
                                                  const std::vector<ClipEvent>& events, int firstMovingFrame,
                                                  const std::function<void(int, FFInstanceID)>& beforeFrame) {
    EXPECT_TRUE(kDemoClockSet && ffglqs::FrameClock::DemoClockEnabled());
    std::vector<std::vector<unsigned char>> out;
    FFInstanceID inst = plugin.Instantiate(FFUInt32(width), FFUInt32(height));
    EXPECT_NE(inst, nullptr);
    if (!inst) return out;
    for (const Setting& s : settings) plugin.SetParamByName(inst, s.first, s.second);
    HostTarget target(width, height);
    bool failed = false;
    // Unlike the paired comparisons, this loop stops at the first failed frame.
    for (int frame = 0; frame < frames && !failed; ++frame) {
        for (const ClipEvent& e : events)
            if (e.frame == frame)
                for (const Setting& s : e.settings) plugin.SetParamByName(inst, s.first, s.second);
        if (beforeFrame) beforeFrame(frame, inst);
        // With firstMovingFrame = 10, frames 0 to 10 show pose 0 and frame 11 shows pose 1. The
        // host time below still advances while the figure stands still.
        HostTexture input(width, height, MovingFigure(width, height, std::max(0, frame - firstMovingFrame)));
        target.Bind();
        target.Clear(0, 0, 0, 0);
        plugin.SetTime(inst, frame / 30.0);
        failed = plugin.Process(inst, &input.Record(), target.Fbo()) != FF_SUCCESS;
        out.push_back(target.ReadBytes());
    }
    plugin.Deinstantiate(inst);
    EXPECT_FALSE(failed) << "a frame failed";
    // The failed frame's bytes were already appended, so the whole list is dropped and a caller
    // never gets a partial clip.
    if (failed) out.clear();
    return out;
}

// When the frame counts or sizes differ, the test expectation fails and only the common part is
// compared; the surplus isn't included in the tallies.
FrameDifference CompareFrames(const std::vector<std::vector<unsigned char>>& a,
                              const std::vector<std::vector<unsigned char>>& b) {
    FrameDifference d;
    EXPECT_EQ(a.size(), b.size());
    for (size_t f = 0; f < a.size() && f < b.size(); ++f) {
        EXPECT_EQ(a[f].size(), b[f].size());
        bool differs = false;
        for (size_t i = 0; i < a[f].size() && i < b[f].size(); ++i) {
            const int diff = std::abs(int(a[f][i]) - int(b[f][i]));
            if (diff == 0) continue;
            differs = true;
            ++d.differingBytes;
            d.largestByteDifference = std::max(d.largestByteDifference, diff);
        }
        if (!differs) continue;
        ++d.differentFrames;
        if (d.firstDifferentFrame < 0) d.firstDifferentFrame = int(f);
    }
    return d;
}

PhysicsPathComparison ComparePhysicsPaths(const PluginLibrary& plugin, int width, int height, int frames,
                                          const std::vector<Setting>& settings) {
    PhysicsPathComparison result;
    FFInstanceID inst[2] = {plugin.Instantiate(FFUInt32(width), FFUInt32(height)),
                            plugin.Instantiate(FFUInt32(width), FFUInt32(height))};
    if (!inst[0] || !inst[1] || !FrameworkOf(inst[0]) || !FrameworkOf(inst[1])) {
        ADD_FAILURE() << "instances";
        result.processFailed = true;
        // Either instance may have been made without the other, so whichever exists is released
        // before returning.
        for (FFInstanceID i : inst)
            if (i) plugin.Deinstantiate(i);
        return result;
    }
    // Only the first instance is restricted. The second keeps its physics shortcut, which
    // CompareFaithfulAndFast turns off for its fast instance.
    FrameworkOf(inst[0])->UseFaithfulPathsForTesting(true);
    for (FFInstanceID i : inst)
        for (const Setting& s : settings) plugin.SetParamByName(i, s.first, s.second);
    HostTarget targets[2] = {HostTarget(width, height), HostTarget(width, height)};
    for (int frame = 0; frame < frames; ++frame) {
        HostTexture input(width, height, MovingFigure(width, height, frame));
        std::vector<unsigned char> out[2];
        for (int k = 0; k < 2; ++k) {
            targets[k].Bind();
            targets[k].Clear(0, 0, 0, 0);
            plugin.SetTime(inst[k], frame / 30.0);
            if (plugin.Process(inst[k], &input.Record(), targets[k].Fbo()) != FF_SUCCESS) result.processFailed = true;
            out[k] = targets[k].ReadBytes();
            FXBase* fx = FrameworkOf(inst[k]);
            int live = 0;
            float sx = 0.f, sy = 0.f;
            const debris::StateTargets& state = fx->DebrisForTesting().StateForTesting();
            if (state.Exist()) {
                // A piece's data is spread over two textures at the same texel: the first holds
                // its position in x and y, and the second marks it as live when its first
                // component is above 0.
                const std::vector<float> s0 = ReadFloats(state.StateTexture(0));
                const std::vector<float> s1 = ReadFloats(state.StateTexture(1));
                for (size_t p = 0; p + 3 < s1.size() && p + 3 < s0.size(); p += 4)
                    if (s1[p] > 0.f) {
                        ++live;
                        sx += s0[p];
                        sy += s0[p + 1];
                    }
            }
            result.livePieces[k].push_back(live);
            // One entry is added per frame, so the index is the frame number. Three pieces at x =
            // 0.2, 0.4 and 0.6 give 0.4; with none live, 0 is stored to avoid dividing by zero.
            result.meanX[k].push_back(live ? sx / float(live) : 0.f);
            result.meanY[k].push_back(live ? sy / float(live) : 0.f);
        }
        result.fastPhysicsFrames += FrameworkOf(inst[1])->GetPhysicsField().ReadDifferencesLastRun() ? 1 : 0;
        ++result.frames;
        for (size_t i = 0; i < out[0].size() && i < out[1].size(); ++i)
            result.largestByteDifference =
                std::max(result.largestByteDifference, std::abs(int(out[0][i]) - int(out[1][i])));
    }
    for (FFInstanceID i : inst) plugin.Deinstantiate(i);
    return result;
}

}  // namespace testsupport
