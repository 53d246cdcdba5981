// Video files through ffmpeg: decoding to raw RGBA on a pipe, and encoding raw RGBA from a
// pipe. ffmpeg's own messages are discarded; failures become one line of ours.
#include "platform/file_system.h"
#include "tools/ffgl-render/frame_io.h"
#include "tools/ffgl-render/output_file.h"
#include "tools/ffgl-render/subprocess.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace ffglrender {
namespace {

// The lambda takes unsigned char because tolower is undefined for negative values other than EOF,
// which a plain char can hold.
std::string Lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The lower-case extension with its dot: "Clip.WebM" gives ".webm". A dot that belongs to a
// directory does not count, so "out.d/clip" gives an empty string.
std::string Extension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of(platform::kPathSeparators);
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return Lowercase(path.substr(dot));
}

// from_chars leaves `value` alone when it finds no number or one too large, so "N/A" gives -1. It
// stops at the first character that is not a digit, so a carriage return at the end of a line does
// no harm.
int ParseInt(const std::string& text) {
    int value = -1;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Width, height and (when the container knows it) the frame count of the first video stream.
bool Probe(const std::string& path, int* width, int* height, int* frames, std::string* error) {
    Subprocess probe;
    if (!Subprocess::Start({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=width,height,nb_frames", "-of", "default=noprint_wrappers=1", path},
                           Subprocess::Pipe::kFromChild, &probe, error))
        return false;
    // The output is drained before Finish closes the pipe; closing earlier could make ffprobe fail
    // while it is still writing.
    const std::string text = probe.ReadAll();
    const bool exited = probe.Finish();
    *width = *height = *frames = -1;
    // Lines come as key=value, such as "width=1920", and are matched by key, so their order does
    // not matter.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            if (key == "width") *width = ParseInt(value);
            if (key == "height") *height = ParseInt(value);
            if (key == "nb_frames") *frames = ParseInt(value);
        }
        start = end + 1;
    }
    // An unknown frame count is no error; `frames` just stays at -1.
    if (!exited || *width <= 0 || *height <= 0) {
        *error = "cannot read '" + path + "': not an image or video that ffmpeg can decode";
        return false;
    }
    return true;
}

// Reads decoded frames from ffmpeg's output, filling one image buffer per Next call. The sizes
// must be right before the first read, since the raw stream has no frame boundaries of its own;
// that is why Open probes first.
class VideoSource : public FrameSource {
public:
    bool Open(const std::string& path, int frames, std::string* error) {
        path_ = path;
        int known = -1;
        if (!Probe(path, &width_, &height_, &known, error)) return false;
        // A limit of 100 on a clip of 60 known frames gives 60, and 100 when the length is
        // unknown. Without a limit the probed count stands, which may be -1.
        frameCount_ = frames > 0 ? (known > 0 ? std::min(frames, known) : frames) : known;
        std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-map", "0:v:0"};
        // ffmpeg gets the limit too, so it stops by itself and the cut looks like a normal end of
        // the stream.
        if (frames > 0) argv.insert(argv.end(), {"-frames:v", std::to_string(frames)});
        argv.insert(argv.end(), {"-f", "rawvideo", "-pix_fmt", "rgba", "-"});
        return Subprocess::Start(argv, Subprocess::Pipe::kFromChild, &decoder_, error);
    }
    bool Next(Image* out, bool* end, std::string* error) override {
        *end = false;
        *out = Image(width_, height_);
        if (!decoder_.Read(out->rgba.data(), out->rgba.size())) {
            // A clean end of the stream after at least one frame is the end of the clip.
            if (decoder_.Finish() && given_ > 0) {
                *end = true;
            } else {
                *error = "cannot read '" + path_ + "': ffmpeg could not decode it";
            }
            return false;
        }
        ++given_;
        // Frames leave here premultiplied; VideoSink::Write converts them again for its encoder.
        Premultiply(*out);
        return true;
    }

private:
    std::string path_;
    Subprocess decoder_;
    int given_ = 0;
};

// Pipes frames into ffmpeg, which writes to a temporary file that takes the final name once
// encoding has succeeded. `started_` is true between a successful Open and the first Finish or
// Abort, and tells Abort whether there is anything to clean up.
class VideoSink : public FrameSink {
public:
    bool Open(const std::string& path, int width, int height, double fps, std::string* error) {
        path_ = path;
        temporary_ = TemporaryNameFor(path);
        const std::string extension = Extension(path);
        // WebM (VP9) and GIF keep transparency; other containers get the picture over black.
        keepsAlpha_ = extension == ".webm" || extension == ".gif";
        char rate[32];
        // Six significant digits keep the common fractional rates apart: 30000/1001 becomes
        // "29.97" and 24000/1001 becomes "23.976".
        std::snprintf(rate, sizeof rate, "%.6g", fps);
        std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgba",
                                         "-s", std::to_string(width) + "x" + std::to_string(height),
                                         "-framerate", rate, "-i", "-", "-an"};
        // WebM gets a pixel format with an alpha plane, GIF keeps ffmpeg's defaults, and the rest
        // are padded: 641x359 becomes 642x360.
        if (extension == ".webm") {
            argv.insert(argv.end(), {"-c:v", "libvpx-vp9", "-pix_fmt", "yuva420p"});
        } else if (extension != ".gif") {
            // 4:2:0 needs even sizes; one black column or row is added when needed.
            argv.insert(argv.end(), {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-pix_fmt", "yuv420p"});
        }
        // No output format is named, so ffmpeg picks the container from the extension of this
        // temporary name.
        argv.push_back(temporary_);
        if (!Subprocess::Start(argv, Subprocess::Pipe::kToChild, &encoder_, error)) return false;
        started_ = true;
        return true;
    }
    bool Write(const Image& premultiplied, std::string* error) override {
        // Works on a copy, because the conversion below changes pixels in place and the caller's
        // image is const.
        Image frame = premultiplied;
        if (keepsAlpha_) {
            Unpremultiply(frame);
        } else {
            FlattenOverBlack(frame);
        }
        if (!encoder_.Write(frame.rgba.data(), frame.rgba.size())) {
            *error = "cannot write '" + path_ + "': ffmpeg stopped encoding";
            return false;
        }
        return true;
    }
    bool Finish(std::string* error) override {
        // Cleared before anything can fail, so the Abort that RenderClip calls after a failed
        // Finish does nothing more.
        started_ = false;
        if (!encoder_.Finish()) {
            DiscardFile(temporary_);
            *error = "cannot write '" + path_ + "': ffmpeg could not encode it";
            return false;
        }
        // Reached after ffmpeg has exited with status 0; by then its input was closed and it has
        // written the end of the file.
        return CommitFile(temporary_, path_, error);
    }
    void Abort() override {
        if (!started_) return;
        started_ = false;
        // Waits for ffmpeg to exit before the file is removed, so the encoder no longer has it
        // open or writes to it.
        encoder_.Finish();
        DiscardFile(temporary_);
    }
    // A sink dropped without Finish leaves through the same cleanup; after Finish or Abort this
    // does nothing.
    ~VideoSink() override { Abort(); }

private:
    std::string path_, temporary_;
    Subprocess encoder_;
    bool keepsAlpha_ = false;
    bool started_ = false;
};

}  // namespace

std::unique_ptr<FrameSource> OpenVideoSource(const std::string& path, int frames, std::string* error) {
    auto source = std::make_unique<VideoSource>();
    // On failure the half-opened source is destroyed here, and its Subprocess member closes
    // whatever it had started.
    if (!source->Open(path, frames, error)) return nullptr;
    return source;
}

std::unique_ptr<FrameSink> OpenVideoSink(const std::string& path, int width, int height, double fps,
                                         std::string* error) {
    // Comes before ffmpeg is started, so a path rejected here costs no encoder process.
    if (!CheckWritable(path, error)) return nullptr;
    auto sink = std::make_unique<VideoSink>();
    if (!sink->Open(path, width, height, fps, error)) return nullptr;
    return sink;
}

}  // namespace ffglrender
