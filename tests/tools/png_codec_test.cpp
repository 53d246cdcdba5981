// The zlib-only PNG codec that the Windows ffgl-render uses in place of libpng, checked on
// Linux against libpng itself: libpng writes every colour type, bit depth and interlacing
// and both read the file; the codec writes and libpng reads.
#include "tools/ffgl-render/png_io.h"
#include "tests/tools/tool_runner.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <random>

using namespace toolrunner;

namespace {

// Checks the codec by crossing it with libpng in both directions. For reading, a layout
// description is turned into seeded random rows, libpng writes them to a temporary file, and the
// codec's pixels are compared with libpng's reading or with values computed from the rows. For
// writing, the codec's file is read back by libpng and by the codec itself. The last test damages
// a valid file in several ways and expects each to be refused with a message.
struct RawPng {
    int width = 13, height = 11;  // odd sizes leave some Adam7 passes short or empty
    int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    int depth = 8;
    bool interlaced = false;
    bool transparency = false;  // tRNS: a colour key, or alpha for part of the palette
};

// Samples per pixel as stored in the file; a palette pixel counts as one because it holds only an
// index.
int Channels(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY: case PNG_COLOR_TYPE_PALETTE: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        default: return 4;
    }
}

// Packed rows of random samples; the first pixel of every row repeats the transparent
// colour key so that keyed pixels occur.
std::vector<std::vector<uint8_t>> RandomRows(const RawPng& f, unsigned seed) {
    std::mt19937 random(seed);
    // Rows are padded to whole bytes: 13 one-bit grey pixels need (13 + 7) / 8 = 2 bytes.
    const size_t rowBytes = (size_t(f.width) * Channels(f.colourType) * f.depth + 7) / 8;
    std::vector<std::vector<uint8_t>> rows(size_t(f.height), std::vector<uint8_t>(rowBytes));
    for (auto& row : rows) {
        for (auto& b : row) b = uint8_t(random());
        if (f.transparency && f.colourType != PNG_COLOR_TYPE_PALETTE) {
            // Size of the first pixel, at least one byte: 8-bit RGB gives 3. Below eight bits a
            // whole byte is filled, which covers several pixels. Palette files are left out
            // because their transparency goes by index, not by colour.
            const size_t keyBytes = std::max<size_t>(1, size_t(Channels(f.colourType) * f.depth / 8));
            std::fill(row.begin(), row.begin() + long(keyBytes), uint8_t(0x5A));
        }
    }
    return rows;
}

bool WriteRawPng(const std::string& path, const RawPng& f, const std::vector<std::vector<uint8_t>>& rows) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng's default error handler jumps back here, so a failure in any later png call ends in
    // this cleanup and a false result.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(f.width), png_uint_32(f.height), f.depth, f.colourType,
                 f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (f.colourType == PNG_COLOR_TYPE_PALETTE) {
        // One entry for each value the depth can hold, so no random index falls outside the
        // palette.
        std::vector<png_color> palette(size_t(1) << f.depth);
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = {png_byte(i * 37), png_byte(255 - i * 11), png_byte(i * 101)};
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        if (f.transparency) {
            // Covers just over half of the palette, and entries beyond the table are opaque: at
            // two bits, three of four entries get an alpha value, so both kinds can occur.
            std::vector<png_byte> alpha(palette.size() / 2 + 1);
            for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = png_byte(i * 53);
            png_set_tRNS(png, info, alpha.data(), int(alpha.size()), nullptr);
        }
    } else if (f.transparency) {
        // The key that the first pixel of every row holds (0x5A bytes, at the file's depth).
        png_color_16 key = {};
        // A sample of fewer than eight bits takes the top bits of the filled byte: at depth 4 the
        // key is 0x5A >> 4 = 5, the first nibble of the row. At sixteen bits both bytes of the
        // sample hold 0x5A.
        const png_uint_16 value = f.depth == 16 ? 0x5A5A : png_uint_16(0x5A >> (8 - f.depth));
        key.gray = key.red = key.green = key.blue = value;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    // Seven passes for Adam7, otherwise one. The complete rows are handed over in each pass and
    // libpng picks out the pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    for (int p = 0; p < passes; ++p)
        for (const auto& row : rows) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered data, so a write error that shows up only here still counts as
    // failure.
    return std::fclose(file) == 0;
}

std::string Describe(const RawPng& f) {
    return "colour type " + std::to_string(f.colourType) + ", " + std::to_string(f.depth) + " bits" +
           (f.interlaced ? ", interlaced" : "") + (f.transparency ? ", tRNS" : "");
}

TEST(PngCodec, ReadsEveryEightBitAndSmallerLayoutLikeLibpng) {
    std::vector<RawPng> layouts;
    for (bool interlaced : {false, true}) {
        for (int depth : {1, 2, 4, 8}) {
            layouts.push_back({13, 11, PNG_COLOR_TYPE_GRAY, depth, interlaced, false});
            // At one bit the alpha table would have two entries and cover the whole palette, so
            // transparency starts at two bits.
            layouts.push_back({13, 11, PNG_COLOR_TYPE_PALETTE, depth, interlaced, depth >= 2});
        }
        layouts.push_back({13, 11, PNG_COLOR_TYPE_GRAY, 8, interlaced, true});
        layouts.push_back({13, 11, PNG_COLOR_TYPE_RGB, 8, interlaced, false});
        layouts.push_back({13, 11, PNG_COLOR_TYPE_RGB, 8, interlaced, true});
        layouts.push_back({13, 11, PNG_COLOR_TYPE_GRAY_ALPHA, 8, interlaced, false});
        layouts.push_back({13, 11, PNG_COLOR_TYPE_RGB_ALPHA, 8, interlaced, false});
        // With a single pixel, six of the seven interlacing passes are empty.
        layouts.push_back({1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, interlaced, false});
    }
    TempDir dir;
    unsigned seed = 1;
    for (const RawPng& f : layouts) {
        SCOPED_TRACE(Describe(f));
        const std::string path = dir / "raw.png";
        // Each layout gets its own seed, so the contents differ between layouts but repeat from
        // run to run.
        ASSERT_TRUE(WriteRawPng(path, f, RandomRows(f, seed++)));
        Picture expected;
        ASSERT_TRUE(ReadPicture(path, &expected));
        ffglrender::Image ours;
        std::string error;
        ASSERT_TRUE(ffglrender::ReadPng(path, &ours, &error)) << error;
        // Sizes are asserted before the pixels, so a wrong dimension is reported as such and not
        // as a buffer mismatch.
        ASSERT_EQ(ours.width, expected.width);
        ASSERT_EQ(ours.height, expected.height);
        EXPECT_EQ(ours.rgba, expected.rgba);
    }
}

// Sixteen-bit samples keep their top eight bits, rounded (the files' values taken as they
// are, with no transfer curve).
TEST(PngCodec, SixteenBitSamplesAreRoundedToEightBits) {
    for (int colourType : {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA}) {
        // Only RGB is interlaced here, which takes sixteen-bit samples through Adam7 once.
        const RawPng f{5, 4, colourType, 16, colourType == PNG_COLOR_TYPE_RGB, false};
        SCOPED_TRACE(Describe(f));
        TempDir dir;
        const auto rows = RandomRows(f, 7);
        ASSERT_TRUE(WriteRawPng(dir / "raw.png", f, rows));
        ffglrender::Image ours;
        std::string error;
        ASSERT_TRUE(ffglrender::ReadPng(dir / "raw.png", &ours, &error)) << error;
        const int channels = Channels(colourType);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                auto sample = [&](int c) {
                    const uint8_t* s = &rows[size_t(y)][(size_t(x) * channels + c) * 2];
                    // PNG stores the high byte first. Adding half the divisor rounds to nearest:
                    // 0x00FF gives (255 * 255 + 32767) / 65535 = 1, where keeping just the high
                    // byte would give 0.
                    return uint8_t((unsigned(s[0] << 8 | s[1]) * 255 + 32767) / 65535);
                };
                const uint8_t* px = ours.Pixel(x, y);
                const bool grey = channels <= 2;
                // Grey files hold one colour sample, which must appear in red, green and blue
                // alike.
                for (int c = 0; c < 3; ++c) EXPECT_EQ(px[c], sample(grey ? 0 : c)) << x << "," << y;
                // Alpha is the last sample where the layout has one, and 255 elsewhere.
                EXPECT_EQ(px[3], channels == 2 ? sample(1) : channels == 4 ? sample(3) : 255) << x << "," << y;
            }
    }
}

TEST(PngCodec, WritesWhatLibpngReadsBack) {
    TempDir dir;
    for (const Picture& picture : {Gradient(17, 9, false), Gradient(2, 2, true), Gradient(64, 3, false)}) {
        ffglrender::Image image(picture.width, picture.height);
        image.rgba = picture.rgba;
        std::string error;
        ASSERT_TRUE(ffglrender::WritePng(dir / "ours.png", image, &error)) << error;
        Picture back;
        ASSERT_TRUE(ReadPicture(dir / "ours.png", &back));
        EXPECT_EQ(back.rgba, picture.rgba) << picture.width << "x" << picture.height;
        // Reading the file with the codec too shows that its writer and reader agree with each
        // other, not only with libpng.
        ffglrender::Image again;
        ASSERT_TRUE(ffglrender::ReadPng(dir / "ours.png", &again, &error)) << error;
        EXPECT_EQ(again.rgba, picture.rgba);
    }
    // The same name was written three times, so anything else in the directory would be a leftover
    // of the writer.
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"ours.png"});
}

TEST(PngCodec, DamagedFilesFailWithAReason) {
    TempDir dir;
    ASSERT_TRUE(WritePicture(dir / "good.png", Gradient(16, 16, false)));
    const std::string good = ReadFile(dir / "good.png");
    std::string flipped = good;
    // Changes one bit halfway through the file; length and signature stay intact, so the damage
    // has to be found from the contents.
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x40);
    // The 33 bytes of the last case are the 8-byte signature plus the complete IHDR chunk: 4 for
    // length, 4 for type, 13 of data and 4 of checksum. The file is thus well formed up to the
    // point where image data should follow.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"not a PNG", "GIF89a........"},
        {"cut short", good.substr(0, good.size() / 2)},
        {"one bit changed", flipped},
        {"header only", good.substr(0, 33)},
    };
    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        WriteFile(dir / "bad.png", bytes);
        ffglrender::Image image;
        std::string error;
        EXPECT_FALSE(ffglrender::ReadPng(dir / "bad.png", &image, &error));
        // The caller must get a reason as well as a failure, and the same phrase is expected for
        // all the cases, the empty file included.
        EXPECT_NE(error.find("not a valid PNG"), std::string::npos) << error;
    }
}

}  // namespace
