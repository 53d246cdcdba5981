// PNG stills and numbered PNG sequences as frame sources and sinks.
#include "tools/ffgl-render/frame_io.h"
#include "tools/ffgl-render/output_file.h"
#include "tools/ffgl-render/png_io.h"
#include "tools/ffgl-render/sequence_pattern.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace ffglrender {
namespace {

// True for anything stat can reach, folders included; a failed stat counts as absent whatever its
// reason.
bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// One picture given again for every frame: inertia and motion then settle on a still.
class StillSource : public FrameSource {
public:
    // The size is read from image_, since the argument has already been moved from. A `frames` of
    // 0 or less still gives one picture.
    StillSource(Image image, int frames) : image_(std::move(image)) {
        width_ = image_.width;
        height_ = image_.height;
        frameCount_ = std::max(frames, 1);
    }
    // At the end this returns false with `end` true; callers tell that apart from a read error,
    // which returns false with `end` false.
    bool Next(Image* out, bool* end, std::string*) override {
        *end = given_ >= frameCount_;
        if (*end) return false;
        ++given_;
        *out = image_;
        return true;
    }

private:
    Image image_;
    int given_ = 0;
};

// Reads one numbered file per Next. The first picture was already decoded to learn the size and
// waits in pending_, still with straight alpha.
class SequenceSource : public FrameSource {
public:
    SequenceSource(std::string pattern, int first, int count, Image firstImage)
        : pattern_(std::move(pattern)), next_(first), last_(first + count), pending_(std::move(firstImage)) {
        width_ = pending_.width;
        height_ = pending_.height;
        frameCount_ = count;
    }
    bool Next(Image* out, bool* end, std::string* error) override {
        *end = next_ >= last_;
        if (*end) return false;
        // The number advances for the pending picture too, so the second call reads the second
        // file. With first 1 and count 3, last_ is 4 and files 1, 2 and 3 are given.
        const std::string path = SequencePath(pattern_, next_++);
        if (!pending_.rgba.empty()) {
            *out = std::move(pending_);
            // The empty rgba marks the pending picture as used; the reset makes that certain
            // instead of relying on the moved-from state.
            pending_ = Image();
        } else if (!ReadPng(path, out, error)) {
            return false;
        }
        // The size announced to the host came from the first picture and holds for the whole run,
        // so a file of another size is an error and is not scaled.
        if (out->width != width_ || out->height != height_) {
            *error = "cannot read '" + path + "': its size differs from the first frame's";
            return false;
        }
        // Converts both the pending picture and freshly read ones, so each is premultiplied
        // exactly once.
        Premultiply(*out);
        return true;
    }

private:
    std::string pattern_;
    int next_;
    int last_;
    Image pending_;
};

// Keeps the newest frame and writes it once at the end.
class PngSink : public FrameSink {
public:
    explicit PngSink(std::string path) : path_(std::move(path)) {}
    bool Write(const Image& premultiplied, std::string*) override {
        last_ = premultiplied;
        return true;
    }
    bool Finish(std::string* error) override {
        if (last_.rgba.empty()) {
            *error = "no frame was rendered for '" + path_ + "'";
            return false;
        }
        // Converts the kept frame in place, so a second Finish would convert it twice.
        Unpremultiply(last_);
        return WritePng(path_, last_, error);
    }
    void Abort() override {}

private:
    std::string path_;
    Image last_;
};

class PngSequenceSink : public FrameSink {
public:
    explicit PngSequenceSink(std::string pattern) : pattern_(std::move(pattern)) {}
    bool Write(const Image& premultiplied, std::string* error) override {
        // The caller's frame is const and premultiplied, so the conversion works on a copy.
        Image straight = premultiplied;
        Unpremultiply(straight);
        return WritePng(SequencePath(pattern_, index_++), straight, error);
    }
    bool Finish(std::string*) override { return true; }
    void Abort() override {}

private:
    std::string pattern_;
    int index_ = 0;
};

}  // namespace

bool IsPngPath(const std::string& path) {
    if (path.size() < 4) return false;
    std::string extension = path.substr(path.size() - 4);
    // tolower is undefined for negative values, hence the unsigned char parameter for bytes above
    // 127.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".png";
}

std::unique_ptr<FrameSource> OpenImageSource(const std::string& path, int frames, std::string* error) {
    if (!IsSequencePattern(path)) {
        Image image;
        if (!ReadPng(path, &image, error)) return nullptr;
        Premultiply(image);
        return std::make_unique<StillSource>(std::move(image), frames);
    }
    // Numbering starts at 0 or 1 (or a little later), like ffmpeg's image reader.
    int first = -1;
    // Tries 0 to 4 and keeps the lowest number that exists.
    for (int i = 0; i < 5 && first < 0; ++i)
        if (Exists(SequencePath(path, i))) first = i;
    if (first < 0) {
        *error = "cannot read '" + path + "': no numbered file of this pattern exists";
        return nullptr;
    }
    // Counting stops at the first gap: files 1, 2 and 4 give a count of 2. A `frames` of 0 or less
    // sets no limit.
    int count = 0;
    while ((frames <= 0 || count < frames) && Exists(SequencePath(path, first + count))) ++count;
    Image firstImage;
    if (!ReadPng(SequencePath(path, first), &firstImage, error)) return nullptr;
    return std::make_unique<SequenceSource>(path, first, count, std::move(firstImage));
}

std::unique_ptr<FrameSink> OpenImageSink(const std::string& path, std::string* error) {
    if (IsSequencePattern(path)) {
        // Probes number 0 because PngSequenceSink starts its numbering there.
        if (!CheckWritable(SequencePath(path, 0), error)) return nullptr;
        return std::make_unique<PngSequenceSink>(path);
    }
    if (!CheckWritable(path, error)) return nullptr;
    return std::make_unique<PngSink>(path);
}

}  // namespace ffglrender
