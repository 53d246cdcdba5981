// Renders one moving clip through two in-process instances of the plugin, one held to the
// faithful paths and one free to take the shortcuts, and compares the host framebuffer
// bytes of every frame. Shortcuts that promise identical output are proved this way.
#pragma once

#include "tests/support/test_host.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using Setting = std::pair<std::string, float>;

// Frame `frame` of a clip of a textured figure on a transparent background that swings
// left and right (about a third of the width per second at 30 frames per second) and
// waves an arm: premultiplied RGBA floats, bottom row first.
std::vector<float> MovingFigure(int width, int height, int frame);

struct ClipComparison {
    int frames = 0;
    int firstDifferentFrame = -1;  // −1 when every frame is identical
    int largestByteDifference = 0;
    long differingBytes = 0;
    bool processFailed = false;
    int fieldFramesDifferent = 0;  // frames after which the physics fields differ in any bit
    // Frames after which the mask or the motion field differ in any bit.
    int maskFramesDifferent = 0;
    int motionFramesDifferent = 0;
    // Frames the fast instance blurred the mask with the whole-frame program, and drew the
    // mask and the motion field in one draw.
    int fastWholeFrameBlurFrames = 0;
    int fastMaskAndMotionFrames = 0;
    // Frames each instance drew with a main-program variant rather than the full program.
    int faithfulVariantFrames = 0;
    int fastVariantFrames = 0;
};

// A change of parameters before a given frame of the clip.
struct ClipEvent {
    int frame = 0;
    std::vector<Setting> settings;
};

// Both instances get `settings` at the start and each event before its frame; frame f is
// drawn at host time f / 30 s. `beforeFrame`, when given, runs before each frame with
// both instances (faithful first).
ClipComparison CompareFaithfulAndFast(
    const PluginLibrary& plugin, int width, int height, int frames, const std::vector<Setting>& settings,
    const std::vector<ClipEvent>& events = {},
    const std::function<void(int frame, FFInstanceID faithful, FFInstanceID fast)>& beforeFrame = nullptr);

// The host framebuffer bytes of every frame of the clip through one instance taking the
// usual paths, with `settings` at the start and `events` before their frames. The figure
// stands still in its frame-0 pose until `firstMovingFrame`, then moves as in the clip.
// `beforeFrame` runs before each frame; the instance is made inside, so a compile mode set
// before the call applies to its GL initialisation too. Empty when a frame failed.
std::vector<std::vector<unsigned char>> RenderClip(
    const PluginLibrary& plugin, int width, int height, int frames, const std::vector<Setting>& settings,
    const std::vector<ClipEvent>& events = {}, int firstMovingFrame = 0,
    const std::function<void(int frame, FFInstanceID instance)>& beforeFrame = nullptr);

// The frames of two renders that differ, and by how much.
struct FrameDifference {
    int firstDifferentFrame = -1;  // −1 when every frame is identical
    int differentFrames = 0;
    long differingBytes = 0;
    int largestByteDifference = 0;
};
FrameDifference CompareFrames(const std::vector<std::vector<unsigned char>>& a,
                              const std::vector<std::vector<unsigned char>>& b);

// The physics shortcut changes float rounding, and the spring and the debris amplify any
// difference, so it is compared by what a viewer sees rather than bit for bit.
struct PhysicsPathComparison {
    int frames = 0;
    bool processFailed = false;
    int largestByteDifference = 0;
    int fastPhysicsFrames = 0;  // frames the fast instance's physics read the differences
    // Per frame, for each instance (faithful first): live debris pieces and their mean
    // position in frame uv (0 when none live).
    std::vector<int> livePieces[2];
    std::vector<float> meanX[2], meanY[2];
};

// One clip through an instance held to the faithful paths and one taking every shortcut,
// the physics shortcut included.
PhysicsPathComparison ComparePhysicsPaths(const PluginLibrary& plugin, int width, int height, int frames,
                                          const std::vector<Setting>& settings);

}  // namespace testsupport
