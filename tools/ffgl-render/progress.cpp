/*
 * Redraws a single status line in place by starting each update with a carriage return, then ends
 * it with a newline once something was drawn.
 */
#include "tools/ffgl-render/progress.h"

#include <unistd.h>

#include <cstdio>

namespace ffglrender {

namespace {
constexpr int kBarWidth = 30;
}

Progress::Progress(int total) : total_(total), enabled_(isatty(STDERR_FILENO) && total != 0 && total != 1) {}

Progress::~Progress() { Finish(); }

void Progress::Step(int done) {
    if (!enabled_) return;
    if (total_ > 0) {
        // Integer division rounds down: 15 of 60 frames gives 15 * 30 / 60, so 7 cells are filled.
        const int filled = done * kBarWidth / total_;
        char bar[kBarWidth + 1];
        for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
        bar[kBarWidth] = 0;
        std::fprintf(stderr, "\r[%s] %d/%d frames", bar, done, total_);
    } else {
        std::fprintf(stderr, "\r%d frames", done);
    }
    std::fflush(stderr);
    drawn_ = true;
}

void Progress::Finish() {
    if (drawn_) std::fputc('\n', stderr);
    drawn_ = false;
}

}  // namespace ffglrender
