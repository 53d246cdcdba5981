#include "tools/ffgl-render/demo_clip.h"

#include <algorithm>
#include <cmath>

namespace ffglrender {
namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kWalkEnd = 1.5;     // s: full walking speed until here
constexpr double kStopEnd = 1.9;     // s: slowed to a stand by here
constexpr double kSwingStart = 2.3;  // s: arms begin to swing
constexpr double kThrowStart = 3.0;  // s: both arms fling forward and up, fast enough to throw debris
constexpr double kThrowUp = 0.18;    // s: time from the arms down to the arms raised
constexpr double kThrowHold = 0.3;   // s: raised, then lowered again over 0.4 s
constexpr double kThrowAngle = 2.5;  // rad from straight down: forward and up
constexpr double kStrideHz = 1.1;    // steps per second (each leg)
constexpr double kEdgePixels = 2.0;  // width of the soft alpha edge

struct Vec {
    double x, y;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }

// A rounded segment (limb, torso) or a circle (head) with a straight colour.
struct Part {
    Vec a, b;
    double radius;
    double r, g, bl;
};

double SegmentDistance(Vec p, Vec a, Vec b) {
    const Vec ab = b - a, ap = p - a;
    const double len2 = Dot(ab, ab);
    const double t = len2 > 0 ? std::clamp(Dot(ap, ab) / len2, 0.0, 1.0) : 0.0;
    const Vec d = ap - ab * t;
    return std::sqrt(Dot(d, d));
}

// End of a limb of `length` hanging from `joint` at `angle` from straight down, positive
// angles pointing forward (to the right). Image y grows downwards.
Vec Limb(Vec joint, double angle, double length) {
    return joint + Vec{std::sin(angle), std::cos(angle)} * length;
}

double Smooth(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double Lerp(double a, double b, double t) { return a + (b - a) * t; }

// Distance walked by `t`: constant speed, then an even slow-down to a stand.
double Walked(double t, double speed) {
    if (t <= kWalkEnd) return speed * t;
    const double slow = std::min(t, kStopEnd) - kWalkEnd;
    const double span = kStopEnd - kWalkEnd;
    return speed * (kWalkEnd + slow - slow * slow / (2 * span));
}

std::vector<Part> Pose(int width, int height, double t) {
    const double h = height;
    const double walking = 1.0 - Smooth(kWalkEnd, kStopEnd, t);
    const double swinging = Smooth(kSwingStart, kSwingStart + 0.4, t);
    const double throwing = Smooth(kThrowStart, kThrowStart + kThrowUp, t) *
                            (1.0 - Smooth(kThrowStart + kThrowUp + kThrowHold, kThrowStart + kThrowUp + kThrowHold + 0.4, t));
    const double phase = 2 * kPi * kStrideHz * std::min(t, kStopEnd);
    const double stride = 0.5 * walking * std::sin(phase);
    const double bob = 0.012 * h * walking * std::fabs(std::sin(phase));

    const double groundY = 0.93 * h;
    const double thigh = 0.21 * h, shin = 0.21 * h, upperArm = 0.14 * h, foreArm = 0.13 * h;
    const Vec hip{0.12 * width + Walked(t, 0.22 * width), groundY - thigh - shin + bob};
    // The throw leans the upper body forward.
    const Vec shoulder = hip + Vec{0.02 * h + 0.05 * h * throwing, -0.27 * h + 0.015 * h * throwing};
    const Vec head = shoulder + Vec{0.015 * h, -0.115 * h};

    // Arms follow the legs while walking, then swing wide and fast once standing.
    const double swing = std::sin(2 * kPi * 1.3 * (t - kSwingStart));
    // The throw takes both arms from wherever the swing has them to raised in front.
    const double armFront = Lerp(-0.8 * stride + swinging * 1.5 * swing, kThrowAngle, throwing);
    const double armBack = Lerp(0.8 * stride - swinging * 1.5 * swing, kThrowAngle - 0.25, throwing);
    const double elbowBend = Lerp(0.35 + 0.4 * swinging, 0.1, throwing);

    auto leg = [&](double angle, double kneeBend, double shade) {
        const Vec knee = Limb(hip, angle, thigh);
        const Vec foot = Limb(knee, angle - kneeBend, shin);
        return std::vector<Part>{{hip, knee, 0.045 * h, 0.16 * shade, 0.2 * shade, 0.42 * shade},
                                 {knee, foot, 0.038 * h, 0.16 * shade, 0.2 * shade, 0.42 * shade},
                                 {foot, foot + Vec{0.05 * h, 0}, 0.025 * h, 0.1 * shade, 0.08 * shade,
                                  0.07 * shade}};
    };
    auto arm = [&](double angle, double shade) {
        const Vec elbow = Limb(shoulder, angle, upperArm);
        const Vec hand = Limb(elbow, angle + elbowBend, foreArm);
        return std::vector<Part>{{shoulder, elbow, 0.032 * h, 0.85 * shade, 0.32 * shade, 0.18 * shade},
                                 {elbow, hand, 0.027 * h, 0.93 * shade, 0.72 * shade, 0.58 * shade}};
    };

    std::vector<Part> parts;  // back to front
    for (const Part& p : arm(armBack, 0.75)) parts.push_back(p);
    const double backKnee = 0.6 * walking * std::max(0.0, -std::sin(phase));
    const double frontKnee = 0.6 * walking * std::max(0.0, std::sin(phase));
    for (const Part& p : leg(-stride, backKnee, 0.75)) parts.push_back(p);
    parts.push_back({hip + Vec{0, -0.02 * h}, shoulder, 0.075 * h, 0.86, 0.33, 0.2});   // torso
    parts.push_back({head + Vec{0, 0.06 * h}, shoulder, 0.025 * h, 0.93, 0.72, 0.58});  // neck
    parts.push_back({head, head, 0.07 * h, 0.94, 0.74, 0.6});                              // face
    parts.push_back({head + Vec{-0.02 * h, -0.03 * h}, head + Vec{0.01 * h, -0.045 * h}, 0.05 * h, 0.22,
                     0.13, 0.08});  // hair
    for (const Part& p : leg(stride, frontKnee, 1.0)) parts.push_back(p);
    for (const Part& p : arm(armFront, 1.0)) parts.push_back(p);
    return parts;
}

class DemoSource : public FrameSource {
public:
    DemoSource(int width, int height, double fps, int frames, double start) : fps_(fps), start_(start) {
        width_ = width;
        height_ = height;
        frameCount_ = frames > 0 ? frames : std::max(1, int(std::lround((kDemoSeconds - start) * fps)));
    }
    bool Next(Image* out, bool* end, std::string*) override {
        *end = next_ >= frameCount_;
        if (*end) return false;
        *out = DrawDemoFrame(width_, height_, start_ + next_++ / fps_);
        return true;
    }

private:
    double fps_;
    double start_;
    int next_ = 0;
};

}  // namespace

Image DrawDemoFrame(int width, int height, double seconds) {
    Image image(width, height);
    const std::vector<Part> parts = Pose(width, height, seconds);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Vec p{x + 0.5, y + 0.5};
            // Premultiplied "over", back to front; a light from the upper left shades the body.
            double r = 0, g = 0, b = 0, a = 0;
            for (const Part& part : parts) {
                const double d = SegmentDistance(p, part.a, part.b) - part.radius;
                const double coverage = std::clamp(0.5 - d / kEdgePixels, 0.0, 1.0);
                if (coverage <= 0) continue;
                const double light = 0.8 + 0.2 * std::clamp(-d / (part.radius + 1e-9), 0.0, 1.0) -
                                     0.15 * (p.y / height);
                r = part.r * light * coverage + r * (1 - coverage);
                g = part.g * light * coverage + g * (1 - coverage);
                b = part.bl * light * coverage + b * (1 - coverage);
                a = coverage + a * (1 - coverage);
            }
            uint8_t* px = image.Pixel(x, y);
            px[0] = uint8_t(std::lround(std::clamp(r, 0.0, 1.0) * 255));
            px[1] = uint8_t(std::lround(std::clamp(g, 0.0, 1.0) * 255));
            px[2] = uint8_t(std::lround(std::clamp(b, 0.0, 1.0) * 255));
            px[3] = uint8_t(std::lround(std::clamp(a, 0.0, 1.0) * 255));
        }
    }
    return image;
}

std::unique_ptr<FrameSource> OpenDemoSource(int width, int height, double fps, int frames, double startSeconds) {
    return std::make_unique<DemoSource>(width, height, fps, frames, startSeconds);
}

}  // namespace ffglrender
