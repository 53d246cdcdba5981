// A one-line progress bar on the standard error stream, shown only when that stream is a
// terminal, so logs and scripts stay quiet.
#pragma once

namespace ffglrender {

class Progress {
public:
    // `total` < 0 when the number of frames is not known in advance.
    explicit Progress(int total);
    ~Progress();
    void Step(int done);
    void Finish();

private:
    int total_;
    bool enabled_;
    bool drawn_ = false;
};

}  // namespace ffglrender
