// Reading a .cube 3D LUT and applying it by trilinear interpolation, as colour tools do.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace toolrunner {

// Holds a colour lattice in memory and maps colours through it. ParseCube fills a
// default-constructed Cube by appending, so a second parse into the same one would mix both texts.
// Only after it returns true do size and entries agree; At and Apply check nothing and rely on
// that.
struct Cube {
    int size = 0;
    std::vector<std::array<float, 3>> entries;  // red fastest, then green, then blue
    std::vector<std::string> comments;

    std::array<float, 3> At(int r, int g, int b) const { return entries[size_t((b * size + g) * size + r)]; }

    // Trilinear lookup of a colour in 0..1.
    std::array<float, 3> Apply(float r, float g, float b) const {
        const float in[3] = {r, g, b};
        int i0[3], i1[3];
        float f[3];
        for (int c = 0; c < 3; ++c) {
            const float x = std::clamp(in[c], 0.0f, 1.0f) * float(size - 1);
            // Stops one short of the last lattice point so that i1 stays inside. With size 9 an
            // input of 1.0 gives x = 8, i0 = 7 and f = 1, which puts the full weight on point 8.
            i0[c] = std::min(int(x), size - 2);
            i1[c] = i0[c] + 1;
            f[c] = x - float(i0[c]);
        }
        std::array<float, 3> out{0, 0, 0};
        for (int corner = 0; corner < 8; ++corner) {
            const int ir = corner & 1 ? i1[0] : i0[0], ig = corner & 2 ? i1[1] : i0[1], ib = corner & 4 ? i1[2] : i0[2];
            const float w = (corner & 1 ? f[0] : 1 - f[0]) * (corner & 2 ? f[1] : 1 - f[1]) * (corner & 4 ? f[2] : 1 - f[2]);
            const auto e = At(ir, ig, ib);
            for (int c = 0; c < 3; ++c) out[c] += w * e[c];
        }
        return out;
    }
};

// Parses the text; numbers must use '.' whatever the locale. False on any malformed line.
inline bool ParseCube(const std::string& text, Cube* cube) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        if (line[0] == '#') {
            cube->comments.push_back(line);
            continue;
        }
        if (line.rfind("LUT_3D_SIZE ", 0) == 0) {
            cube->size = std::stoi(line.substr(12));
            continue;
        }
        if (line.rfind("TITLE", 0) == 0 || line.rfind("DOMAIN_", 0) == 0) continue;
        std::array<float, 3> e{};
        const char* p = line.data();
        const char* end = line.data() + line.size();
        for (int c = 0; c < 3; ++c) {
            while (p < end && *p == ' ') ++p;
            // from_chars skips no spaces itself, hence the loop before it, and it stops at a
            // comma, so a line with "0,8" in it is refused.
            auto r = std::from_chars(p, end, e[c]);
            if (r.ec != std::errc()) return false;
            p = r.ptr;
        }
        if (p != end) return false;
        cube->entries.push_back(e);
    }
    // Apply needs two points per axis to form a cell. Size 9 needs 729 entries.
    return cube->size >= 2 && cube->entries.size() == size_t(cube->size) * cube->size * cube->size;
}

}  // namespace toolrunner
