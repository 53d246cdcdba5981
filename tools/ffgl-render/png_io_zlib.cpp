// PNG files read and written with zlib alone, for builds without libpng (Windows). Reads
// every standard PNG (grey, grey with alpha, RGB, RGBA, palette; 1 to 16 bits; tRNS
// transparency; Adam7 interlacing) into 8-bit straight RGBA; writes 8-bit RGBA.
#include "tools/ffgl-render/output_file.h"
#include "tools/ffgl-render/png_io.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ffglrender {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// The decoder's own limit on each side (libpng's default), so a forged header cannot ask
// for an absurd allocation.
constexpr uint32_t kMaximumSide = 1000000;

// PNG stores its integers most significant byte first, whatever the byte order of the machine.
uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void Append32(std::vector<uint8_t>* out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(v >> shift));
}

// The fields of the IHDR chunk. The size helpers rely on Valid() having passed, since Channels()
// gives 0 for an unknown colour type.
struct Header {
    uint32_t width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;

    int Channels() const {
        switch (colourType) {
            case 0: return 1;  // grey
            case 2: return 3;  // RGB
            case 3: return 1;  // palette index
            case 4: return 2;  // grey + alpha
            case 6: return 4;  // RGBA
            default: return 0;
        }
    }
    // Besides the side limits, only the depths PNG allows for each colour type pass; Sample and
    // To8Bits rely on depth being 1, 2, 4, 8 or 16.
    bool Valid() const {
        if (width == 0 || height == 0 || width > kMaximumSide || height > kMaximumSide) return false;
        switch (colourType) {
            case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
            case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
            case 2: case 4: case 6: return depth == 8 || depth == 16;
            default: return false;
        }
    }
    // Pixels are packed without gaps and only the row end is padded to a whole byte: 10 pixels of
    // 1-bit grey take (10 + 7) / 8 = 2 bytes.
    size_t RowBytes(uint32_t w) const { return (size_t(w) * size_t(Channels()) * size_t(depth) + 7) / 8; }
    // The distance the row filters look back for the left neighbour. It is at least 1 because
    // filters work on bytes: 2-bit grey gives 2 / 8 = 0, raised to 1, while 16-bit RGBA gives 8.
    size_t PixelBytes() const { return std::max<size_t>(1, size_t(Channels()) * size_t(depth) / 8); }
};

// One reduced image of the Adam7 scheme (or the whole picture when not interlaced).
struct Pass {
    // First column and row of the pass, then the step between its pixels in each direction.
    uint32_t x0, y0, dx, dy;
    // Counts the columns x0, x0 + dx, ... below w, rounding up. With x0 = 4 and dx = 8, a 5-pixel
    // row gives (1 + 7) / 8 = 1 and a 4-pixel row gives 0; the test also keeps the unsigned
    // subtraction from wrapping.
    uint32_t Width(uint32_t w) const { return w > x0 ? (w - x0 + dx - 1) / dx : 0; }
    uint32_t Height(uint32_t h) const { return h > y0 ? (h - y0 + dy - 1) / dy : 0; }
};
constexpr Pass kWhole[] = {{0, 0, 1, 1}};
// In the order the passes follow each other in the data; together they cover each pixel exactly
// once.
constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// Picks whichever of left (a), above (b) and upper left (c) is nearest to a + b - c. For 10, 20,
// 10 the estimate is 20, so b wins. Ties must go to a, then b, then c, or reader and writer would
// predict different bytes.
uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes the row filter in place; `prior` is the unfiltered row above (zeros for the first).
bool Unfilter(int filter, uint8_t* row, const uint8_t* prior, size_t length, size_t bpp) {
    // Must run left to right: row[i - bpp] has to be restored already when byte i needs it. The
    // sums wrap modulo 256, which the uint8_t casts provide.
    for (size_t i = 0; i < length; ++i) {
        // Neighbours to the left of the first pixel count as 0.
        const int a = i >= bpp ? row[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
        switch (filter) {
            case 0: break;
            case 1: row[i] = uint8_t(row[i] + a); break;
            case 2: row[i] = uint8_t(row[i] + b); break;
            // a and b are ints, so their sum keeps its ninth bit before it is halved.
            case 3: row[i] = uint8_t(row[i] + ((a + b) >> 1)); break;
            case 4: row[i] = uint8_t(row[i] + Paeth(a, b, c)); break;
            default: return false;
        }
    }
    return true;
}

// Sample `index` of a row at the given depth, unscaled.
uint32_t Sample(const uint8_t* row, size_t index, int depth) {
    if (depth == 8) return row[index];
    if (depth == 16) return uint32_t(row[2 * index]) << 8 | row[2 * index + 1];
    // Samples narrower than a byte are packed from the high bits down. At depth 2, sample 1 starts
    // at bit 2, so the byte is shifted right by 8 - 2 - 2 = 4 and masked with 3.
    const size_t bit = index * size_t(depth);
    return (row[bit / 8] >> (8 - depth - int(bit % 8))) & ((1u << depth) - 1);
}

// Maps the full range of the depth onto 0 to 255. 16-bit samples are rounded to the nearest value,
// and the sum still fits 32 bits. Below 8 bits the largest sample (1, 3 or 15) divides 255, so the
// result is exact: 2 at depth 2 gives 2 * 255 / 3 = 170.
uint8_t To8Bits(uint32_t sample, int depth) {
    if (depth == 8) return uint8_t(sample);
    if (depth == 16) return uint8_t((sample * 255 + 32767) / 65535);
    return uint8_t(sample * 255 / ((1u << depth) - 1));
}

// Holds what the chunks say between the two steps of reading: Parse fills the fields from the
// file's bytes, then Decode inflates `compressed` and turns it into pixels. Decode depends on the
// checks Parse makes on the header and palette.
struct Decoder {
    Header header;
    std::vector<std::array<uint8_t, 4>> palette;  // RGBA, alpha from tRNS
    bool hasKey = false;                           // tRNS colour key of grey and RGB pictures
    std::array<uint32_t, 3> key = {0, 0, 0};
    std::vector<uint8_t> compressed;

    // Converts pixel x of an unfiltered row to four RGBA bytes at `out`. It fails only for a
    // palette index that has no entry.
    bool PixelAt(const uint8_t* row, uint32_t x, uint8_t* out, std::string* reason) const {
        const int d = header.depth;
        switch (header.colourType) {
            case 0: {
                const uint32_t g = Sample(row, x, d);
                out[0] = out[1] = out[2] = To8Bits(g, d);
                // The key is compared with the unscaled sample; after scaling, several 16-bit
                // greys would share one 8-bit value and turn transparent together.
                out[3] = hasKey && g == key[0] ? 0 : 255;
                return true;
            }
            case 2: {
                uint32_t c[3];
                // The raw samples are kept in c for the key test below, while out gets the scaled
                // ones.
                for (int k = 0; k < 3; ++k) out[k] = To8Bits(c[k] = Sample(row, size_t(x) * 3 + size_t(k), d), d);
                out[3] = hasKey && c[0] == key[0] && c[1] == key[1] && c[2] == key[2] ? 0 : 255;
                return true;
            }
            case 3: {
                const uint32_t index = Sample(row, x, d);
                // The palette may hold fewer colours than the depth can index, for example 5
                // entries at depth 4.
                if (index >= palette.size()) {
                    *reason = "a palette index lies outside the palette";
                    return false;
                }
                std::memcpy(out, palette[index].data(), 4);
                return true;
            }
            case 4:
                out[0] = out[1] = out[2] = To8Bits(Sample(row, size_t(x) * 2, d), d);
                out[3] = To8Bits(Sample(row, size_t(x) * 2 + 1, d), d);
                return true;
            // Only colour type 6 gets here, because Valid() has turned down the types not listed.
            default:
                for (int k = 0; k < 4; ++k) out[k] = To8Bits(Sample(row, size_t(x) * 4 + size_t(k), d), d);
                return true;
        }
    }

    // Inflates all passes into one buffer, then unfilters and places them row by row. When a row
    // fails, *image has already been replaced and may be partly filled, so it is meaningful only
    // after true is returned.
    bool Decode(Image* image, std::string* reason) const {
        const Pass* passes = header.interlace ? kAdam7 : kWhole;
        const int passCount = header.interlace ? 7 : 1;
        // The exact inflated size: each row is one filter byte plus its packed pixels. A 3 by 2
        // RGBA picture that is not interlaced needs 2 * (1 + 12) = 26 bytes.
        size_t expected = 0;
        for (int p = 0; p < passCount; ++p) {
            const uint32_t w = passes[p].Width(header.width), h = passes[p].Height(header.height);
            // A pass without pixels has no bytes in the stream at all, not even filter bytes. The
            // loop that places the pixels must skip the same passes to keep its offset right.
            if (w && h) expected += size_t(h) * (1 + header.RowBytes(w));
        }
        std::vector<uint8_t> raw(expected);
        z_stream stream = {};
        if (inflateInit(&stream) != Z_OK) {
            *reason = "zlib cannot start";
            return false;
        }
        stream.next_in = const_cast<Bytef*>(compressed.data());
        stream.avail_in = uInt(compressed.size());
        stream.next_out = raw.data();
        stream.avail_out = uInt(raw.size());
        const int status = inflate(&stream, Z_FINISH);
        // zlib reports Z_BUF_ERROR both when the output is full and when the input runs out, so
        // this count, not the status alone, tells a complete picture from a truncated one.
        const size_t produced = raw.size() - stream.avail_out;
        inflateEnd(&stream);
        // Extra data after the picture (buffer full) is ignored, as decoders commonly do.
        if (produced != expected || (status != Z_STREAM_END && status != Z_BUF_ERROR && status != Z_OK)) {
            *reason = "its image data is truncated or corrupt";
            return false;
        }

        *image = Image(int(header.width), int(header.height));
        const size_t bpp = header.PixelBytes();
        size_t offset = 0;
        for (int p = 0; p < passCount; ++p) {
            const Pass& pass = passes[p];
            const uint32_t w = pass.Width(header.width), h = pass.Height(header.height);
            if (!w || !h) continue;
            const size_t rowBytes = header.RowBytes(w);
            // Each pass is filtered as a picture of its own, so the row above its first row is
            // zeros, not the last row of the previous pass.
            std::vector<uint8_t> prior(rowBytes, 0);
            for (uint32_t y = 0; y < h; ++y) {
                const int filter = raw[offset];
                uint8_t* row = &raw[offset + 1];
                if (!Unfilter(filter, row, prior.data(), rowBytes, bpp)) {
                    *reason = "a row has an unknown filter type";
                    return false;
                }
                // Spreads the pixels of the pass over the full picture: in the second Adam7 pass
                // (x0 = 4, dx = 8), x = 1 lands in column 12.
                for (uint32_t x = 0; x < w; ++x)
                    if (!PixelAt(row, x, image->Pixel(int(pass.x0 + x * pass.dx), int(pass.y0 + y * pass.dy)), reason))
                        return false;
                // Saved after unfiltering, because the next row is predicted from restored bytes.
                std::memcpy(prior.data(), row, rowBytes);
                offset += 1 + rowBytes;
            }
        }
        return true;
    }

    // Walks the chunks from the signature to IEND, checking each one's bounds and checksum before
    // using its data. Anything after IEND is not looked at.
    bool Parse(const std::vector<uint8_t>& file, std::string* reason) {
        if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) {
            *reason = "no PNG signature";
            return false;
        }
        size_t at = 8;
        bool seenHeader = false, seenEnd = false;
        while (!seenEnd) {
            // A chunk has 12 bytes besides its data: length, type and checksum, 4 each. `at` never
            // passes the end of the file, so the subtraction cannot wrap.
            if (file.size() - at < 12) {
                *reason = "the file ends early";
                return false;
            }
            const uint32_t length = Read32(&file[at]);
            // Compared by subtracting from what is left, since adding 12 to a length near the
            // 32-bit limit could overflow.
            if (length > file.size() - at - 12) {
                *reason = "the file ends early";
                return false;
            }
            const uint8_t* type = &file[at + 4];
            const uint8_t* data = &file[at + 8];
            // The checksum covers the type and the data but not the length field, hence length + 4
            // bytes starting at the type.
            if (uint32_t(crc32(crc32(0, nullptr, 0), type, length + 4)) != Read32(data + length)) {
                *reason = "a chunk fails its checksum";
                return false;
            }
            const std::string name(reinterpret_cast<const char*>(type), 4);
            if (!seenHeader && name != "IHDR") {
                *reason = "the header chunk is missing";
                return false;
            }
            if (name == "IHDR") {
                if (length < 13) {
                    *reason = "the header chunk is too short";
                    return false;
                }
                header.width = Read32(data);
                header.height = Read32(data + 4);
                header.depth = data[8];
                header.colourType = data[9];
                header.interlace = data[12];
                // Bytes 10 and 11 are the compression and filter methods, for which PNG defines
                // only 0; interlace is 0 for none or 1 for Adam7.
                if (!header.Valid() || data[10] != 0 || data[11] != 0 || header.interlace > 1) {
                    *reason = "its header describes no supported picture";
                    return false;
                }
                seenHeader = true;
            } else if (name == "PLTE") {
                palette.clear();
                // An incomplete last entry is dropped, and 256 colours are the most an 8-bit index
                // can reach. Alpha starts opaque until a tRNS chunk changes it.
                for (uint32_t i = 0; i + 3 <= length && palette.size() < 256; i += 3)
                    palette.push_back({data[i], data[i + 1], data[i + 2], 255});
            } else if (name == "tRNS") {
                if (header.colourType == 3) {
                    // Alphas go to entries already loaded, so tRNS takes effect only after PLTE.
                    // It may be shorter than the palette: 3 bytes set the first three colours and
                    // the rest stay opaque.
                    for (uint32_t i = 0; i < length && i < palette.size(); ++i) palette[i][3] = data[i];
                } else if (header.colourType == 0 && length >= 2) {
                    hasKey = true;
                    // Key samples take two bytes at every depth, so an 8-bit grey of 200 is stored
                    // as 0, 200.
                    key[0] = uint32_t(data[0]) << 8 | data[1];
                } else if (header.colourType == 2 && length >= 6) {
                    hasKey = true;
                    for (int k = 0; k < 3; ++k) key[size_t(k)] = uint32_t(data[2 * k]) << 8 | data[2 * k + 1];
                }
            } else if (name == "IDAT") {
                // The zlib stream may be split between IDAT chunks at any byte, so the pieces are
                // joined before anything is inflated.
                compressed.insert(compressed.end(), data, data + length);
            } else if (name == "IEND") {
                seenEnd = true;
            } else if (!(type[0] & 0x20)) {
                *reason = "it has an unknown critical chunk " + name;
                // Bit 0x20 of the first type byte makes the letter lower case, which marks a chunk
                // a reader may skip. An upper-case one is needed to show the picture correctly.
                return false;
            }
            at += size_t(length) + 12;
        }
        if (compressed.empty()) {
            *reason = "it has no image data";
            return false;
        }
        // Only indexed pictures depend on PLTE; in RGB and RGBA files it is optional and unused
        // here.
        if (header.colourType == 3 && palette.empty()) {
            *reason = "its palette is missing";
            return false;
        }
        return true;
    }
};

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    uint8_t buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
    // fread returns 0 at the end of the file and on an error alike, so the two are told apart
    // here, while the file is still open.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) *error = "cannot read '" + path + "': read error";
    return !failed;
}

// The filter a row compresses best with, by the usual smallest-sum-of-magnitudes guess.
int ChooseFilter(const uint8_t* row, const uint8_t* prior, size_t length, std::vector<uint8_t>* filtered) {
    // The writer produces only 8-bit RGBA, so the left neighbour is always 4 bytes back.
    constexpr size_t bpp = 4;
    int best = 0;
    uint64_t bestScore = UINT64_MAX;
    std::vector<uint8_t> candidate(length);
    for (int filter = 0; filter < 5; ++filter) {
        uint64_t score = 0;
        for (size_t i = 0; i < length; ++i) {
            // Predictions come from the original pixels, the same values Unfilter has restored by
            // the time it reaches this byte.
            const int a = i >= bpp ? row[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
            const int predictor = filter == 0 ? 0 : filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) >> 1
                                                                                                    : Paeth(a, b, c);
            candidate[i] = uint8_t(row[i] - predictor);
            // The difference is scored as a signed byte, so 250 counts as 6: small steps down are
            // as cheap as small steps up.
            score += uint64_t(std::abs(int(int8_t(candidate[i]))));
        }
        // Strictly smaller, so a tie keeps the lower filter number. Filter 0 always beats the
        // starting score, so *filtered is set in any case.
        if (score < bestScore) {
            bestScore = score;
            best = filter;
            *filtered = candidate;
        }
    }
    return best;
}

// Appends length, type, data and checksum, the layout Parse reads back. The length counts the data
// alone and is 0 for IEND.
void AppendChunk(std::vector<uint8_t>* out, const char* type, const uint8_t* data, size_t length) {
    Append32(out, uint32_t(length));
    // Kept as an index because the inserts below may move the vector's storage.
    const size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data, data + length);
    Append32(out, uint32_t(crc32(crc32(0, nullptr, 0), &(*out)[start], uInt(length + 4))));
}

}  // namespace

bool ReadPng(const std::string& path, Image* image, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes, error)) return false;
    Decoder decoder;
    std::string reason;
    // Parse has to succeed before Decode runs; whichever fails first supplies the reason for the
    // message.
    if (!decoder.Parse(bytes, &reason) || !decoder.Decode(image, &reason)) {
        *error = "cannot read '" + path + "': not a valid PNG (" + reason + ")";
        return false;
    }
    return true;
}

// Builds the complete file in memory before opening the temporary one, so a compression failure
// leaves nothing on disk to remove.
bool WritePng(const std::string& path, const Image& image, std::string* error) {
    const size_t rowBytes = size_t(image.width) * 4;
    std::vector<uint8_t> filtered;
    filtered.reserve((rowBytes + 1) * size_t(image.height));
    std::vector<uint8_t> zeros(rowBytes, 0), row;
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* current = image.rgba.data() + size_t(y) * rowBytes;
        // The row above is taken from the image itself, not from the filtered output; the first
        // row is predicted from zeros.
        const uint8_t* prior = y > 0 ? current - rowBytes : zeros.data();
        // The filter number goes in front of its row, where Decode looks for it; the same call
        // leaves the filtered bytes in `row`.
        filtered.push_back(uint8_t(ChooseFilter(current, prior, rowBytes, &row)));
        filtered.insert(filtered.end(), row.begin(), row.end());
    }
    // Starts as the worst-case size and is overwritten by compress2 with the real one. The IDAT
    // loop must therefore use this value, not compressed.size().
    uLongf compressedSize = compressBound(uLong(filtered.size()));
    std::vector<uint8_t> compressed(compressedSize);
    if (compress2(compressed.data(), &compressedSize, filtered.data(), uLong(filtered.size()), 6) != Z_OK) {
        *error = "cannot write '" + path + "': compression failed";
        return false;
    }

    std::vector<uint8_t> file(kSignature, kSignature + 8);
    uint8_t header[13];
    const uint32_t w = uint32_t(image.width), h = uint32_t(image.height);
    for (int k = 0; k < 4; ++k) {
        header[k] = uint8_t(w >> (24 - 8 * k));
        header[4 + k] = uint8_t(h >> (24 - 8 * k));
    }
    header[8] = 8;   // bits per sample
    header[9] = 6;   // RGBA
    header[10] = header[11] = header[12] = 0;  // deflate, adaptive filters, not interlaced
    AppendChunk(&file, "IHDR", header, sizeof header);
    // The stream is cut into chunks of at most 1 MiB: 2.5 MiB become two full chunks and one of
    // half a MiB.
    constexpr size_t kChunk = 1 << 20;
    for (size_t at = 0; at < compressedSize; at += kChunk)
        AppendChunk(&file, "IDAT", compressed.data() + at, std::min(kChunk, size_t(compressedSize) - at));
    AppendChunk(&file, "IEND", nullptr, 0);

    const std::string temporary = TemporaryNameFor(path);
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) {
        *error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose may change errno. A failed write is reported with this saved value, and a failed
    // close with the errno it leaves.
    const int savedErrno = errno;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        *error = "cannot write '" + path + "': " + std::strerror(written ? errno : savedErrno);
        DiscardFile(temporary);
        return false;
    }
    return CommitFile(temporary, path, error);
}

}  // namespace ffglrender
