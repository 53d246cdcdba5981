// Where frames come from and where they go. Sources hand out premultiplied pictures (what
// the plugin takes); sinks receive premultiplied pictures and convert them for their file
// format.
#pragma once

#include "tools/ffgl-render/image.h"

#include <memory>
#include <string>

namespace ffglrender {

class FrameSource {
public:
    virtual ~FrameSource() = default;
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Number of frames the source will give, or -1 when not known in advance.
    int FrameCount() const { return frameCount_; }
    // The next frame; false with *end set at the end, false with an error otherwise.
    virtual bool Next(Image* premultiplied, bool* end, std::string* error) = 0;

protected:
    int width_ = 0;
    int height_ = 0;
    int frameCount_ = -1;
};

class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual bool Write(const Image& premultiplied, std::string* error) = 0;
    // Completes the output; only then does it appear under its final name.
    virtual bool Finish(std::string* error) = 0;
    // Drops whatever was started and not finished.
    virtual void Abort() = 0;
};

// A PNG still (repeated `frames` times, at least once) or a numbered PNG sequence (at most
// `frames` of them when frames > 0).
std::unique_ptr<FrameSource> OpenImageSource(const std::string& path, int frames, std::string* error);
// Any video ffmpeg decodes, through a pipe.
std::unique_ptr<FrameSource> OpenVideoSource(const std::string& path, int frames, std::string* error);

// A single PNG (each frame replaces the previous one; the last frame stays) or a numbered
// PNG sequence.
std::unique_ptr<FrameSink> OpenImageSink(const std::string& path, std::string* error);
// A video file encoded by ffmpeg, `width` x `height` at `fps`.
std::unique_ptr<FrameSink> OpenVideoSink(const std::string& path, int width, int height, double fps,
                                         std::string* error);

// True when the path names a PNG file or PNG sequence (by extension).
bool IsPngPath(const std::string& path);

}  // namespace ffglrender
