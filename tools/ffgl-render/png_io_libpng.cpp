/*
 * Reads and writes PNG files through libpng's simplified png_image interface, which does the pixel
 * conversion itself. Reading goes straight from the named file into an Image. Writing goes to a
 * temporary name first and hands over to CommitFile only once write, flush and close have all
 * succeeded; otherwise the temporary is discarded.
 */
#include "tools/ffgl-render/png_io.h"

#include "tools/ffgl-render/output_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ffglrender {

bool ReadPng(const std::string& path, Image* image, std::string* error) {
    png_image png;
    // libpng expects a zeroed struct with the version set before its first call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    bool ok = png_image_begin_read_from_stdio(&png, file) != 0;
    if (ok) {
        // Set between the two read calls, this makes libpng convert whatever the file holds to
        // 8-bit RGBA.
        png.format = PNG_FORMAT_RGBA;
        *image = Image(int(png.width), int(png.height));
        ok = png_image_finish_read(&png, nullptr, image->rgba.data(), 0, nullptr) != 0;
    }
    if (!ok) {
        *error = "cannot read '" + path + "': not a valid PNG (" + png.message + ")";
        png_image_free(&png);
    }
    std::fclose(file);
    return ok;
}

bool WritePng(const std::string& path, const Image& image, std::string* error) {
    const std::string temporary = TemporaryNameFor(path);
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        *error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGBA;
    const bool written = png_image_write_to_stdio(&png, file, 0, image.rgba.data(), 0, nullptr) != 0;
    const bool flushed = std::fflush(file) == 0;
    // Kept now because fclose may overwrite errno before the message is built.
    const int savedErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !flushed || !closed) {
        *error = "cannot write '" + path + "': " +
                 (written ? std::string(std::strerror(savedErrno)) : std::string(png.message));
        DiscardFile(temporary);
        return false;
    }
    return CommitFile(temporary, path, error);
}

}  // namespace ffglrender
